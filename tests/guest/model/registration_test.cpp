#include "tests/support/guest_fixture.h"
