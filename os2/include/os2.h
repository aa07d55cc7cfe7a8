// The platform's programming surface for program code.
#pragma once

#include "os2def.h"
#include "os2err.h"
#include "os2dos.h"
#include "os2win.h"
#include "os2help.h"
#include "os2wp.h"
#include "os2drag.h"
