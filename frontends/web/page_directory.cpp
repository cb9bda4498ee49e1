/*
 * Keeps named byte arrays and hands out small integer handles for reading them in sequence. A
 * handle indexes a slot that holds a file's index and a position, and file entries are never
 * erased, so those indexes survive both growth and removal.
 */
#include "frontends/web/page_directory.h"

#include <string.h>
#include <strings.h>

#include <algorithm>

page_directory::file *page_directory::find(const std::string &name)
{
    for (file &entry : files_)
        if (strcasecmp(entry.name.c_str(), name.c_str()) == 0)
            return &entry;
    return nullptr;
}

uint8_t *page_directory::store(const std::string &name, size_t size)
{
    file *entry = find(name);
    if (entry == nullptr)
        entry = &files_.emplace_back(file{name, true, {}});
    entry->readable = true;
    // Storing again under a name reuses its entry, so a handle already open on it reads the new
    // bytes from its old position.
    entry->bytes.assign(size, 0);
    return entry->bytes.data();
}

void page_directory::store_unreadable(const std::string &name)
{
    // store marks the entry readable, so the flag is cleared afterwards. Opening such a file still
    // works; reading it fails.
    store(name, 0);
    find(name)->readable = false;
}

void page_directory::remove(const std::string &name)
{
    // Handles stay valid: an entry only loses its name and contents.
    if (file *entry = find(name)) {
        entry->name.clear();
        entry->bytes.clear();
        entry->readable = false;
    }
}

int page_directory::open(const char *name)
{
    // A removed entry has an empty name, which find would match.
    if (name[0] == 0)
        return -1;
    file *entry = find(name);
    if (entry == nullptr)
        return -1;
    const open_file handle{static_cast<size_t>(entry - files_.data()), 0, true};
    // The lowest closed slot is used again: with 0, 1 and 2 open, closing 1 makes 1 the next
    // handle.
    for (size_t i = 0; i < handles_.size(); ++i) {
        if (!handles_[i].open) {
            handles_[i] = handle;
            return static_cast<int>(i);
        }
    }
    handles_.push_back(handle);
    return static_cast<int>(handles_.size() - 1);
}

bool page_directory::read(int handle, uint8_t *buffer, uint16_t count)
{
    if (handle < 0 || static_cast<size_t>(handle) >= handles_.size() || !handles_[handle].open)
        return false;
    open_file &reader = handles_[handle];
    const file &entry = files_[reader.file];
    if (!entry.readable)
        return false;
    // The position can lie past the end if the file was stored again shorter: at position 10 of 4
    // bytes, left is 4 - 4 = 0, not a wrapped huge number.
    const size_t left = entry.bytes.size() - std::min(reader.position, entry.bytes.size());
    const size_t taken = std::min<size_t>(count, left);
    if (taken > 0)
        memcpy(buffer, entry.bytes.data() + reader.position, taken);
    reader.position += taken;
    return true;
}

void page_directory::close(int handle)
{
    if (handle >= 0 && static_cast<size_t>(handle) < handles_.size())
        handles_[handle].open = false;
}
