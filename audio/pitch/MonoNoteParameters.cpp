/*
 * Defines the out-of-line virtual destructor of the note-model constants.
 */
#include "MonoNoteParameters.h"

MonoNoteParameters::~MonoNoteParameters() = default;
