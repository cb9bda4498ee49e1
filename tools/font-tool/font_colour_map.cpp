/*
 * Gives the colours the scroller's picture is shown in, as red, green and blue bytes for each
 * palette index, by filling a DAC table and passing it through the emulated machine's own
 * conversion.
 */
#include "tools/font-tool/font_colour_map.h"

#include "platform/emulated/dac_colours.h"
#include "platform/emulated/default_palettes.h"
#include "scroller/display.h"

std::array<uint8_t, colour_map_entries * 3> scroller_colours()
{
    static_assert(colour_map_entries == dac_entries);
    // The DAC as the scroller leaves it.
    uint8_t dac[dac_entries][3];
    // Entries below palette_entries come from the program's flat table, three components each; the
    // rest keep the default colours of mode 13h. Entry 2's green, for example, is
    // palette_table[7].
    for (int entry = 0; entry < colour_map_entries; ++entry)
        for (int component = 0; component < 3; ++component)
            dac[entry][component] = entry < palette_entries ? palette_table[entry * 3 + component]
                                                            : mode_13h_default_dac[entry][component];
    rgb_colour shown[dac_entries];
    dac_colour_table(dac, shown);
    std::array<uint8_t, colour_map_entries * 3> colours;
    for (int entry = 0; entry < colour_map_entries; ++entry) {
        colours[entry * 3] = shown[entry].red;
        colours[entry * 3 + 1] = shown[entry].green;
        colours[entry * 3 + 2] = shown[entry].blue;
    }
    return colours;
}
