// The one definition of stb_truetype's functions.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
