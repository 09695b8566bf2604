/*
 * Defines the one table that every Text... reference in TextTable.h aliases.
 */
#include "lang/TextTable.h"

TTextTable Texts;
