// 128-bit multimedia (MMI) instructions that translated code calls rather than inlines. Each
// reads its sources before writing, so rd may equal a source; rd = 0 is never written, but HI
// and LO are still written where the instruction writes them.
#pragma once
#include "runtime/core/context.h"

void mmi_pextlw(GuestContext& c, int rd, int rs, int rt);
void mmi_pextlh(GuestContext& c, int rd, int rs, int rt);
void mmi_pextlb(GuestContext& c, int rd, int rs, int rt);
void mmi_pextuh(GuestContext& c, int rd, int rs, int rt);
void mmi_pextub(GuestContext& c, int rd, int rs, int rt);
void mmi_pinteh(GuestContext& c, int rd, int rs, int rt);
void mmi_ppach(GuestContext& c, int rd, int rs, int rt);
void mmi_ppac5(GuestContext& c, int rd, int rt);
void mmi_paddub(GuestContext& c, int rd, int rs, int rt);
void mmi_paddsh(GuestContext& c, int rd, int rs, int rt);
void mmi_paddsw(GuestContext& c, int rd, int rs, int rt);
void mmi_psubuh(GuestContext& c, int rd, int rs, int rt);
void mmi_plzcw(GuestContext& c, int rd, int rs);
void mmi_qfsrv(GuestContext& c, int rd, int rs, int rt);
void mmi_pmulth(GuestContext& c, int rd, int rs, int rt);
// fmt: 0 LW, 1 UW, 2 SLW, 3 LH, 4 SH.
void mmi_pmfhl(GuestContext& c, int rd, int fmt);
