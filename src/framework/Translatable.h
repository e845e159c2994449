#pragma once

// Marks a text as one the catalogues translate (the extraction looks for
// N_), where the text is defined. The text itself stays the English one:
// the program compares and composes English texts, and only what is shown
// to the user goes through a Translator.
#define N_(text) text
