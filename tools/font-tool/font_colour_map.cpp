#include "tools/font-tool/font_colour_map.h"

#include "frontends/common/display_image.h"
#include "platform/emulated/default_palettes.h"
#include "scroller/display.h"

std::array<uint8_t, colour_map_entries * 3> scroller_colours()
{
    std::array<uint8_t, colour_map_entries * 3> colours;
    for (int entry = 0; entry < colour_map_entries; ++entry)
        for (int component = 0; component < 3; ++component) {
            const uint8_t value = entry < palette_entries ? palette_table[entry * 3 + component]
                                                          : mode_13h_default_dac[entry][component];
            colours[entry * 3 + component] = widen_dac_component(value);
        }
    return colours;
}
