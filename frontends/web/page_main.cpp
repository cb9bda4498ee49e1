// The program in a web page: what the page's script calls. One run at a
// time; between runs the page puts the font in place and keys are kept.
#include <emscripten.h>
#include <string.h>

#include "frontends/common/program_run.h"
#include "frontends/web/page_host.h"
#include "platform/emulated/machine.h"
#include "scroller/message.h"
#include "shell/font_loader.h"

namespace {

page_host host;

} // namespace

extern "C" {

// Runs the program to its end and returns its return code, drawing the
// display it leaves. The page calls it asynchronously: it sleeps at every
// retrace.
EMSCRIPTEN_KEEPALIVE int page_run_to_end()
{
    const int return_code = power_on_and_run_scroller(host);
    host.draw_picture(the_pc());
    return return_code;
}

// "vga" or "display"; 0 for any other name, which changes nothing.
EMSCRIPTEN_KEEPALIVE int page_set_rate(const char *name)
{
    if (strcmp(name, "vga") == 0)
        host.pacer.set_rate(page_rate::vga);
    else if (strcmp(name, "display") == 0)
        host.pacer.set_rate(page_rate::display);
    else
        return 0;
    return 1;
}

// font.dat becomes a file of `size` bytes; the page writes them where this
// points, before the next run.
EMSCRIPTEN_KEEPALIVE uint8_t *page_store_font(uint32_t size)
{
    return host.directory.store(font_file_name, size);
}

EMSCRIPTEN_KEEPALIVE void page_store_unreadable_font()
{
    host.directory.store_unreadable(font_file_name);
}

EMSCRIPTEN_KEEPALIVE void page_remove_font()
{
    host.directory.remove(font_file_name);
}

// "sharp" or "crt", for a picture `rows` of the screen's own pixels high;
// the note to show when crt falls back to sharp there, or "" (and for a
// look of another name, which changes nothing).
EMSCRIPTEN_KEEPALIVE const char *page_set_look(const char *name, int rows)
{
    static crt_note note;
    picture_look look;
    note = {};
    if (parse_picture_look(name, look) && host.set_look(look, rows))
        note = crt_fallback_note(rows);
    return note.text;
}

// The frame as the recorder's PNG holds it: width x height RGB bytes, its
// size in *width and *height.
EMSCRIPTEN_KEEPALIVE const uint8_t *page_frame_picture(int *width, int *height)
{
    const rgb_image &picture = host.frame_picture(the_pc());
    *width = picture.width;
    *height = picture.height;
    return picture.pixels.data();
}

// The program's own message, the text it scrolls, for the picture's name
// where a screen reader reads it: its characters up to the end marker.
EMSCRIPTEN_KEEPALIVE const char *page_message_text()
{
    static char text[scroll_message_length + 1];
    memcpy(text, scroll_message, scroll_message_length);
    text[scroll_message_length] = '\0';
    return text;
}

EMSCRIPTEN_KEEPALIVE double page_frame_number()
{
    return static_cast<double>(host.frame());
}

// The display drawn again as it stands, as after a new look; nothing
// before the first frame.
EMSCRIPTEN_KEEPALIVE void page_redraw_picture()
{
    if (host.frame() > 0)
        host.draw_picture(the_pc());
}

EMSCRIPTEN_KEEPALIVE void page_key(const char *code, int down, int caps_lock, int num_lock, int scroll_lock)
{
    page_keyboard_event(host.keyboard, code, down != 0, {caps_lock != 0, num_lock != 0, scroll_lock != 0});
    set_keyboard_flags(the_pc(), page_keyboard_flags(host.keyboard), page_keyboard_flags_2(host.keyboard));
}

EMSCRIPTEN_KEEPALIVE void page_release_keys()
{
    page_keyboard_release_all(host.keyboard);
    set_keyboard_flags(the_pc(), page_keyboard_flags(host.keyboard), page_keyboard_flags_2(host.keyboard));
}
}
