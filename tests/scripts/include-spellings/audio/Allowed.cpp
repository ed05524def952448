// Includes audio/ may make, however spelled.
#include "base/Keys.h"
# include <base/Keys.h>
#include <vector>
#include "Local.h"
