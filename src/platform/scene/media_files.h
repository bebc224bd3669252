// The sound and picture files authored data names: the checks the loaders make when the data
// is loaded, and the picture decoder the renderer uses.
//
//   std::string why;
//   if (!CheckSoundId(dataDir, "button_press", why)) report(why);           // data/sounds/
//   if (!CheckPictureFile(dataDir, "pictures/design/sofa.png", why)) report(why);
//   Picture p;  if (LoadPicture(dataDir + "/pictures/design/sofa.png", p, why)) upload(p);
//
// A sound id names data/sounds/<id>.wav or .ogg; whether that file decodes is the audio
// service's check (Audio::Boot reads them all). A picture is a PNG file below the data folder,
// at most kMaxPictureSide pixels a side, decoded with libspng (made to face malformed files,
// with limits of its own) both by the check and by LoadPicture; the size in its header is
// checked before the pixels are allocated. Nothing is kept; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace openhouse {

// A side of a picture, in pixels: what WebGL 2 promises every phone can hold as a texture.
constexpr int kMaxPictureSide = 2048;
// A picture file, in bytes: more than a 2048 x 2048 PNG of plain photographs needs.
constexpr size_t kMaxPictureFileBytes = size_t{16} << 20;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // 8-bit RGBA, the top row first
};

// A sound id names a file of data/sounds/ or a music score of data/music/. `why` says what is
// wrong, naming the id or the path as written.
bool CheckSoundId(const std::string& dataDir, const std::string& id, std::string& why);
bool CheckPictureFile(const std::string& dataDir, const std::string& path, std::string& why);

// The signature and the size a PNG file's header gives, within the limits.
bool ReadPictureHeader(const std::string& bytes, int& width, int& height, std::string& why);
bool DecodePicture(const std::string& bytes, Picture& out, std::string& why);
// The file through the bounded reader, then DecodePicture.
bool LoadPicture(const std::string& file, Picture& out, std::string& why);

}  // namespace openhouse
