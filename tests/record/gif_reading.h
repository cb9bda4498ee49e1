// Reading a GIF back with giflib, for the tests: frames, delays, colour maps,
// and the canvas as a viewer composes it.
#pragma once

#include <gif_lib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

struct gif_closer {
    void operator()(GifFileType *gif) const { DGifCloseFile(gif, nullptr); }
};
using gif_handle = std::unique_ptr<GifFileType, gif_closer>;

inline gif_handle read_gif(const std::string &path)
{
    int error = 0;
    gif_handle gif(DGifOpenFileName(path.c_str(), &error));
    if (gif != nullptr && DGifSlurp(gif.get()) != GIF_OK)
        gif.reset();
    return gif;
}

inline int gif_delay(GifFileType *gif, int frame)
{
    GraphicsControlBlock control{};
    DGifSavedExtensionToGCB(gif, frame, &control);
    return control.DelayTime;
}

// The NETSCAPE2.0 block with loop count 0 (for ever) before the first frame.
inline bool gif_loops_for_ever(GifFileType *gif)
{
    if (gif->ImageCount == 0)
        return false;
    const SavedImage &first = gif->SavedImages[0];
    for (int i = 0; i + 1 < first.ExtensionBlockCount; ++i) {
        const ExtensionBlock &block = first.ExtensionBlocks[i];
        const ExtensionBlock &data = first.ExtensionBlocks[i + 1];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && data.ByteCount == 3 && data.Bytes[0] == 1)
            return data.Bytes[1] == 0 && data.Bytes[2] == 0;
    }
    return false;
}

// Composes frames 0 to `last` onto an RGB canvas as a viewer does, each left
// in place for the next.
inline std::vector<uint8_t> gif_canvas_after(GifFileType *gif, int last)
{
    std::vector<uint8_t> canvas(static_cast<size_t>(gif->SWidth) * gif->SHeight * 3, 0);
    for (int frame = 0; frame <= last; ++frame) {
        const SavedImage &image = gif->SavedImages[frame];
        const GifImageDesc &area = image.ImageDesc;
        const ColorMapObject *map = area.ColorMap != nullptr ? area.ColorMap : gif->SColorMap;
        for (int y = 0; y < area.Height; ++y)
            for (int x = 0; x < area.Width; ++x) {
                const GifColorType colour = map->Colors[image.RasterBits[y * area.Width + x]];
                uint8_t *out = &canvas[(static_cast<size_t>(area.Top + y) * gif->SWidth + area.Left + x) * 3];
                out[0] = colour.Red;
                out[1] = colour.Green;
                out[2] = colour.Blue;
            }
    }
    return canvas;
}
