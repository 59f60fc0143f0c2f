#include "tests/guest/script/script_fixture.h"
