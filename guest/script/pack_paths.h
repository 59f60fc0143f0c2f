// The path of a data pack's localised companion: the first pack's directory and file name with
// the current language's text and the video standard's part between them.
#pragma once
#include "runtime/core/guest.h"

namespace guest {

// Formats into `out` (`bytes` long) with `format` and, in this order, the directory part of
// `path` (up to its last backslash, else its last slash, with the separator; cut to the buffer),
// the current language record's text, the video standard's part and the file part. `dir` is a
// scratch buffer of `bytes` bytes.
void pack_local_path(GuestContext& c, u32 path, u32 format, u32 dir, u32 out, u32 bytes);

}  // namespace guest
