// Profile pictures without state: loading and checking an image file, framing and scaling, the
// frame timeline of an animation, the media object an upload sends, and the decoding of a
// downloaded media object's pieces into RGBA. The image library reads PNG, JPEG and GIF only: no
// other bytes ever reach it, and every size it would allocate for is checked first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "port/signal/signal.h"

namespace krvonline {

// Limits of an import and of the pieces of a media object.
constexpr long kProfileFileMaxBytes = 10485760;
constexpr int kProfileSideMax = 4096;
constexpr int kProfileGifFramesMax = 240;
constexpr uint64_t kProfileGifPixelsMax = 16777216;
constexpr int kProfileThumbnailsMax = 6;
constexpr int kProfileStepsMax = 120;
constexpr size_t kProfileAvatarWireBytes = 96000;
constexpr size_t kProfileAtlasBytes = 1740000;
constexpr int kProfileDetailSideMax = 768;

// A loaded picture: frame after frame of width x height RGBA; no pixels = no picture.
struct ProfileImageSource {
    std::string kind;
    std::vector<uint8_t> pixels;
    std::vector<int> delays;  // ms, one per frame
    int width = 0, height = 0;
};

// One step of an animation timeline: the source frame shown and for how long.
struct ProfileFrame {
    int source;
    int delay;
};

ProfileImageSource loadProfileImage(const char *path, const char *kind, int *error);
// The same over bytes in memory (what the file load does after reading the file).
ProfileImageSource loadProfileImageBytes(const uint8_t *data, size_t size, const char *kind, int *error);
bool boundedProfileGif(const uint8_t *data, size_t size, int width, int height);
void profileImageDimensions(std::string_view kind, int &w, int &h);
void profileCrop(const ProfileImageSource &source, uint8_t *output, int w, int h, int channels, float x, float y,
                 float zoom, int frame, int stride);
void profileAtlas(const ProfileImageSource &source, const std::vector<ProfileFrame> &frames, uint8_t *pixels, int w,
                  int h, int channels, float x, float y, float zoom);
std::vector<ProfileFrame> profileTimeline(const ProfileImageSource &source);
int profileFrameDuration(const ProfileImageSource &source, int from, int until);
std::string profileAvatarDetail(const ProfileImageSource &source, float x, float y, float zoom);
Sj encodeProfileAnimation(const ProfileImageSource &source, float x, float y, float zoom);
Sj encodeProfileImage(const ProfileImageSource &source, float x, float y, float zoom);
Sj profileImage(const char *path, const char *kind);
std::string profileBase64(const uint8_t *data, size_t length);
bool profilePixels(std::string_view text, uint8_t *rgba, size_t bytes);
bool profileDecodeImage(std::string_view text, uint8_t *rgba, int *w, int *h, size_t maxBytes, int atlasWidth,
                        int atlasHeight);
bool profileDecodeAvatar(std::string_view text, uint8_t *rgba, int *w, int *h);

// Standard base64 as the media objects and clips carry it: an equals sign ends the text, any other
// byte outside the alphabet fails, and so does decoding more than `limit` bytes.
bool Base64Decode(std::string_view text, size_t limit, std::vector<uint8_t> &out);
// Each byte's value in the base64 alphabet, -1 outside it (256 entries).
const int8_t *Base64Values();

}  // namespace krvonline
