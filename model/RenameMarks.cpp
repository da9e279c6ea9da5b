/*
 * Defines the one program-wide CRenameMarks object the header declares extern.
 */
#include "model/RenameMarks.h"

CRenameMarks g_RenameMarks;
