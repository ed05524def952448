// Spellings the compiler takes for an include that audio/ may not make.
#include <model/Gesture.h>
#  include "model/Gesture.h"
	#	include"model/GestureEntry.h"
