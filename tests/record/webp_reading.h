// Reading an animated WebP back with libwebp's WebPAnimDecoder, for the
// tests: each frame as the canvas a player shows, with the time it ends.
#pragma once

#include <stdint.h>
#include <webp/demux.h>

#include <optional>
#include <string>
#include <vector>

struct webp_frame {
    std::vector<uint8_t> rgb; // the whole canvas, alpha dropped
    bool opaque = true;       // every pixel's alpha 255
    int end_ms = 0;           // when the next frame takes over
};

struct webp_animation {
    int width = 0, height = 0;
    int loop_count = -1;
    std::vector<webp_frame> frames;
};

// Nothing when the bytes are not an animated WebP libwebp can decode.
inline std::optional<webp_animation> decode_webp(const std::string &bytes)
{
    const WebPData data = {reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return std::nullopt;
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr)
        return std::nullopt;
    WebPAnimInfo info;
    std::optional<webp_animation> animation;
    if (WebPAnimDecoderGetInfo(decoder, &info)) {
        animation.emplace();
        animation->width = static_cast<int>(info.canvas_width);
        animation->height = static_cast<int>(info.canvas_height);
        animation->loop_count = static_cast<int>(info.loop_count);
        const size_t pixels = static_cast<size_t>(info.canvas_width) * info.canvas_height;
        while (WebPAnimDecoderHasMoreFrames(decoder)) {
            uint8_t *rgba = nullptr;
            int end_ms = 0;
            if (!WebPAnimDecoderGetNext(decoder, &rgba, &end_ms)) {
                animation.reset();
                break;
            }
            webp_frame frame;
            frame.end_ms = end_ms;
            frame.rgb.resize(pixels * 3);
            for (size_t i = 0; i < pixels; ++i) {
                frame.rgb[i * 3] = rgba[i * 4];
                frame.rgb[i * 3 + 1] = rgba[i * 4 + 1];
                frame.rgb[i * 3 + 2] = rgba[i * 4 + 2];
                frame.opaque = frame.opaque && rgba[i * 4 + 3] == 255;
            }
            animation->frames.push_back(std::move(frame));
        }
    }
    WebPAnimDecoderDelete(decoder);
    return animation;
}
