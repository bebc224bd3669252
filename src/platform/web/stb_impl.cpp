// The stb implementations the web build links in; on the desktop they come from Debian's
// libstb. Pictures are PNG or JPEG.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_truetype.h>
// The sounds are Ogg Vorbis; without a header-only define this header is the decoder itself.
#include <stb_vorbis.h>
