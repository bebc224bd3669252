// The stb implementations the web build links in; on the desktop they come from Debian's
// libstb. Only what reads our own files or writes new ones: the fonts (from Debian's font
// packages) and screenshots. Sounds and pictures go through libvorbisfile and libspng, made to
// face malformed files.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image_write.h>
#include <stb_truetype.h>
