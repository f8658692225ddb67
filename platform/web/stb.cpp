// The one home of the stb libraries' code in the browser build (their headers are from Debian's
// libstb-dev): fonts, sprites, screenshots and Ogg music.
#define STB_TRUETYPE_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

// Debian's stb_vorbis.h is the whole library; elsewhere it is included with
// STB_VORBIS_HEADER_ONLY.
#include <stb/stb_vorbis.h>
