// SPDX-License-Identifier: MIT
#include "platform/linux/power_watch.h"

#include <dbus/dbus.h>

#include <array>
#include <cstring>
#include <string>

namespace velmora::linux_desktop {

namespace {

// Keeps one saving flag per entry of kSources and reports saving when one of them is set. The
// constructor subscribes to each source's property and owner changes and sends a Get for its
// property, without waiting for answers. Messages are taken in only inside savingPower, which
// passes answers to reply and signals to propertiesChanged or ownerChanged; those two may send a
// further Get, answered in a later call. A null bus means no connection, and it stays that way
// once lost. Nothing is locked, so calls must not overlap.
constexpr const char* kProperties = "org.freedesktop.DBus.Properties";

// One property that tells whether to save power, and the daemon that owns it. The profiles
// daemon took UPower's namespace in later versions; both names are asked.
struct Source {
    const char* name;
    const char* path;
    const char* interface;
    const char* property;
    const char* savingText;  // the string value that means saving; nullptr: a Boolean, true
};

// An entry's position here is its index in saving and asked, which take their size from this
// array.
constexpr std::array<Source, 3> kSources{{
    {"org.freedesktop.UPower", "/org/freedesktop/UPower", "org.freedesktop.UPower", "OnBattery", nullptr},
    {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles", "net.hadess.PowerProfiles", "ActiveProfile",
     "power-saver"},
    {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles",
     "org.freedesktop.UPower.PowerProfiles", "ActiveProfile", "power-saver"},
}};

// A variant's value, as the source reads it; false for any other type.
bool savingValue(DBusMessageIter* variant, const Source& s) {
    // The iterator has to stand on the variant itself, as in a Get's answer or the value half of a
    // changed-properties entry, not on the content.
    if (dbus_message_iter_get_arg_type(variant) != DBUS_TYPE_VARIANT) return false;
    DBusMessageIter value;
    dbus_message_iter_recurse(variant, &value);
    const int type = dbus_message_iter_get_arg_type(&value);
    // With a Boolean source, true means saving. With a text source only the exact word does:
    // "balanced" against "power-saver" gives false.
    if (!s.savingText) {
        if (type != DBUS_TYPE_BOOLEAN) return false;
        dbus_bool_t b = FALSE;
        dbus_message_iter_get_basic(&value, &b);
        return b != FALSE;
    }
    if (type != DBUS_TYPE_STRING) return false;
    // The text belongs to the message, so it is compared here and not kept.
    const char* text = nullptr;
    dbus_message_iter_get_basic(&value, &text);
    return text && std::strcmp(text, s.savingText) == 0;
}

std::string rule(const char* fields) { return std::string("type='signal',") + fields; }

}  // namespace

struct PowerWatch::Impl {
    // Owned: closed and unreferenced by the destructor, or by savingPower once the bus is gone.
    // Null makes both return at once.
    DBusConnection* bus = nullptr;
    std::array<bool, kSources.size()> saving{};
    std::array<dbus_uint32_t, kSources.size()> asked{};  // serial of the Get on its way; 0 none

    void ask(std::size_t i) {
        const Source& s = kSources[i];
        DBusMessage* m = dbus_message_new_method_call(s.name, s.path, kProperties, "Get");
        if (!m) return;
        // Get takes the interface and the property name; libdbus wants the address of each string
        // pointer, not the pointer.
        dbus_message_append_args(m, DBUS_TYPE_STRING, &s.interface, DBUS_TYPE_STRING, &s.property, DBUS_TYPE_INVALID);
        dbus_uint32_t serial = 0;
        // A newer Get overwrites the serial, so a late answer to an older one matches nothing and
        // cannot bring back an outdated value.
        if (dbus_connection_send(bus, m, &serial)) asked[i] = serial;
        dbus_message_unref(m);
    }

    void reply(DBusMessage* m) {
        const dbus_uint32_t serial = dbus_message_get_reply_serial(m);
        for (std::size_t i = 0; i < kSources.size(); ++i) {
            // Without the zero test, a message that carries no reply serial would match each
            // source that has no Get on its way.
            if (serial == 0 || asked[i] != serial) continue;
            asked[i] = 0;
            DBusMessageIter it;
            // An error (no such daemon) counts as mains.
            saving[i] = dbus_message_get_type(m) == DBUS_MESSAGE_TYPE_METHOD_RETURN && dbus_message_iter_init(m, &it) &&
                        savingValue(&it, kSources[i]);
        }
    }

    void propertiesChanged(DBusMessage* m) {
        const char* path = dbus_message_get_path(m);
        DBusMessageIter it;
        // The body is walked in its fixed order: the interface name, the changed properties with
        // values, then the names of those changed without one.
        if (!path || !dbus_message_iter_init(m, &it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_STRING) return;
        const char* interface = nullptr;
        dbus_message_iter_get_basic(&it, &interface);
        for (std::size_t i = 0; i < kSources.size(); ++i) {
            const Source& s = kSources[i];
            // The match rules fix the path but not which interface changed, and one object can
            // have several, so both are compared.
            if (std::strcmp(path, s.path) != 0 || std::strcmp(interface, s.interface) != 0) continue;
            if (!dbus_message_iter_next(&it) || dbus_message_iter_get_arg_type(&it) != DBUS_TYPE_ARRAY) return;
            DBusMessageIter changed;
            dbus_message_iter_recurse(&it, &changed);
            for (; dbus_message_iter_get_arg_type(&changed) == DBUS_TYPE_DICT_ENTRY; dbus_message_iter_next(&changed)) {
                DBusMessageIter entry;
                dbus_message_iter_recurse(&changed, &entry);
                const char* name = nullptr;
                if (dbus_message_iter_get_arg_type(&entry) != DBUS_TYPE_STRING) continue;
                dbus_message_iter_get_basic(&entry, &name);
                if (std::strcmp(name, s.property) == 0 && dbus_message_iter_next(&entry))
                    saving[i] = savingValue(&entry, s);
            }
            // Announced as changed without its value: ask for it.
            if (dbus_message_iter_next(&it) && dbus_message_iter_get_arg_type(&it) == DBUS_TYPE_ARRAY) {
                DBusMessageIter gone;
                dbus_message_iter_recurse(&it, &gone);
                for (; dbus_message_iter_get_arg_type(&gone) == DBUS_TYPE_STRING; dbus_message_iter_next(&gone)) {
                    const char* name = nullptr;
                    dbus_message_iter_get_basic(&gone, &name);
                    if (std::strcmp(name, s.property) == 0) ask(i);
                }
            }
            // The paths in kSources all differ, so no later entry can match; the iterator has also
            // moved past the interface name by now.
            return;
        }
    }

    void ownerChanged(DBusMessage* m) {
        const char *name = nullptr, *before = nullptr, *after = nullptr;
        if (!dbus_message_get_args(m, nullptr, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &before, DBUS_TYPE_STRING,
                                   &after, DBUS_TYPE_INVALID))
            return;
        for (std::size_t i = 0; i < kSources.size(); ++i) {
            if (std::strcmp(name, kSources[i].name) != 0) continue;
            // Gone: mains until it says otherwise; (re)started: ask afresh.
            saving[i] = false;
            // An empty new owner means the name has just been given up, so there is nobody to ask.
            if (*after) ask(i);
        }
    }
};

PowerWatch::PowerWatch() : impl_(std::make_unique<Impl>()) {
    DBusError error;
    dbus_error_init(&error);
    // A private connection: the process shares no bus state with a library that may use it.
    impl_->bus = dbus_bus_get_private(DBUS_BUS_SYSTEM, &error);
    dbus_error_free(&error);
    if (!impl_->bus) return;
    // libdbus would otherwise end the whole process when the bus disconnects; savingPower handles
    // that case instead.
    dbus_connection_set_exit_on_disconnect(impl_->bus, FALSE);
    // Each source's rules are queued before its Get, so a change that follows the answer is
    // already being signalled.
    for (std::size_t i = 0; i < kSources.size(); ++i) {
        const Source& s = kSources[i];
        // Without an error to fill, adding a rule does not wait for the bus's answer.
        dbus_bus_add_match(impl_->bus,
                           rule(("sender='" + std::string(s.name) + "',path='" + s.path + "',interface='" +
                                 kProperties + "',member='PropertiesChanged'")
                                    .c_str())
                               .c_str(),
                           nullptr);
        dbus_bus_add_match(impl_->bus,
                           rule(("sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                 "arg0='" +
                                 std::string(s.name) + "'")
                                    .c_str())
                               .c_str(),
                           nullptr);
        impl_->ask(i);
    }
    dbus_connection_flush(impl_->bus);
}

PowerWatch::~PowerWatch() {
    if (!impl_->bus) return;
    // A private connection has to be closed before its last reference is dropped.
    dbus_connection_close(impl_->bus);
    dbus_connection_unref(impl_->bus);
}

bool PowerWatch::savingPower() {
    Impl& m = *impl_;
    if (!m.bus) return false;
    // A timeout of 0 moves only what is ready, in both directions: it also sends Gets queued
    // during an earlier call.
    dbus_connection_read_write(m.bus, 0);
    while (DBusMessage* msg = dbus_connection_pop_message(m.bus)) {
        switch (dbus_message_get_type(msg)) {
            case DBUS_MESSAGE_TYPE_METHOD_RETURN:
            // Errors carry a reply serial too, so a missing daemon clears its pending Get the same
            // way an answer does.
            case DBUS_MESSAGE_TYPE_ERROR: m.reply(msg); break;
            case DBUS_MESSAGE_TYPE_SIGNAL:
                if (dbus_message_is_signal(msg, kProperties, "PropertiesChanged")) m.propertiesChanged(msg);
                else if (dbus_message_is_signal(msg, "org.freedesktop.DBus", "NameOwnerChanged")) m.ownerChanged(msg);
                break;
            default: break;
        }
        dbus_message_unref(msg);
    }
    // Checked after the queue is drained. There is no reconnecting: later calls stop at the null
    // test above.
    if (!dbus_connection_get_is_connected(m.bus)) {
        // The bus went away: mains from now on.
        dbus_connection_close(m.bus);
        dbus_connection_unref(m.bus);
        m.bus = nullptr;
        return false;
    }
    for (bool s : m.saving)
        if (s) return true;
    return false;
}

}  // namespace velmora::linux_desktop
