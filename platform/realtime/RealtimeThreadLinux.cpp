// SPDX-License-Identifier: GPL-3.0-or-later
#include <dbus/dbus.h>
#include <sched.h>
#include <sys/resource.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/realtime/RealtimeThread.h"

namespace {

constexpr char kRealtimeKit[] = "org.freedesktop.RealtimeKit1";
constexpr char kRealtimeKitPath[] = "/org/freedesktop/RealtimeKit1";
// The reader starts only after the answer: a desktop that does not answer at
// once must not hold up the first report for long.
constexpr int kReplyTimeoutMs = 1000;
// Well below the audio threads that RealtimeKit serves too: the reader does
// little per report, it only must not wait behind ordinary threads.
constexpr int kReaderRealtimePriority = 5;

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

struct ConnectionClose {
    void operator()(DBusConnection* connection) const {
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
    }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionClose>;

class ErrorText {
public:
    ErrorText() { dbus_error_init(&m_error); }
    ~ErrorText() { dbus_error_free(&m_error); }
    ErrorText(const ErrorText&) = delete;
    ErrorText& operator=(const ErrorText&) = delete;

    DBusError* get() { return &m_error; }
    std::string Text() const {
        return dbus_error_is_set(&m_error) ? m_error.message : "no answer from RealtimeKit";
    }

private:
    DBusError m_error;
};

Message Call(DBusConnection* bus, Message call, std::string& why) {
    ErrorText error;
    Message reply(
        dbus_connection_send_with_reply_and_block(bus, call.get(), kReplyTimeoutMs, error.get()));
    if (!reply) {
        why = error.Text();
    }
    return reply;
}

// One of RealtimeKit's numeric properties.
bool GetNumber(DBusConnection* bus, const char* property, int64_t& value, std::string& why) {
    Message call(dbus_message_new_method_call(kRealtimeKit, kRealtimeKitPath,
                                              "org.freedesktop.DBus.Properties", "Get"));
    const char* interface = kRealtimeKit;
    if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &interface,
                                           DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID)) {
        why = "out of memory";
        return false;
    }
    const Message reply = Call(bus, std::move(call), why);
    if (!reply) {
        return false;
    }
    DBusMessageIter iter;
    DBusMessageIter variant;
    if (dbus_message_iter_init(reply.get(), &iter) &&
        dbus_message_iter_get_arg_type(&iter) == DBUS_TYPE_VARIANT) {
        dbus_message_iter_recurse(&iter, &variant);
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_INT32) {
            dbus_int32_t number = 0;
            dbus_message_iter_get_basic(&variant, &number);
            value = number;
            return true;
        }
        if (dbus_message_iter_get_arg_type(&variant) == DBUS_TYPE_INT64) {
            dbus_int64_t number = 0;
            dbus_message_iter_get_basic(&variant, &number);
            value = number;
            return true;
        }
    }
    why = std::string("RealtimeKit's ") + property + " is not a number";
    return false;
}

// RealtimeKit grants real time only to a process whose threads cannot hold
// the processor past its limit without blocking: the limit goes down to
// RealtimeKit's before the request. The reader blocks after every report.
bool LimitRealtimeRunTime(int64_t limitUs, std::string& why) {
    rlimit limit{};
    if (getrlimit(RLIMIT_RTTIME, &limit) != 0) {
        why = std::strerror(errno);
        return false;
    }
    const auto wanted = static_cast<rlim_t>(limitUs);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max <= wanted) {
        return true;
    }
    limit.rlim_cur = wanted;
    limit.rlim_max = wanted;
    if (setrlimit(RLIMIT_RTTIME, &limit) != 0) {
        why = std::strerror(errno);
        return false;
    }
    return true;
}

bool AskRealtimeKit(std::string& why) {
    ErrorText error;
    // A connection of our own: the bus that a library of the program may
    // share stays untouched.
    const Connection bus(dbus_bus_get_private(DBUS_BUS_SYSTEM, error.get()));
    if (!bus) {
        why = error.Text();
        return false;
    }
    dbus_connection_set_exit_on_disconnect(bus.get(), false);
    int64_t maxPriority = 0;
    int64_t runTimeUs = 0;
    if (!GetNumber(bus.get(), "MaxRealtimePriority", maxPriority, why) ||
        !GetNumber(bus.get(), "RTTimeUSecMax", runTimeUs, why) ||
        !LimitRealtimeRunTime(runTimeUs, why)) {
        return false;
    }
    if (maxPriority < 1) {
        why = "RealtimeKit grants no real-time priority";
        return false;
    }
    Message call(dbus_message_new_method_call(kRealtimeKit, kRealtimeKitPath, kRealtimeKit,
                                              "MakeThreadRealtime"));
    const dbus_uint64_t thread = static_cast<dbus_uint64_t>(gettid());
    const auto priority =
        static_cast<dbus_uint32_t>(std::min<int64_t>(kReaderRealtimePriority, maxPriority));
    if (!call || !dbus_message_append_args(call.get(), DBUS_TYPE_UINT64, &thread, DBUS_TYPE_UINT32,
                                           &priority, DBUS_TYPE_INVALID)) {
        why = "out of memory";
        return false;
    }
    return Call(bus.get(), std::move(call), why) != nullptr;
}

bool MakeRealtime(std::string& why) {
    // Allowed outright where the user may set real-time priorities (a
    // limit for it, or the right to); RealtimeKit serves everyone else.
    sched_param param{};
    param.sched_priority = kReaderRealtimePriority;
    if (sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &param) == 0) {
        return true;
    }
    return AskRealtimeKit(why);
}

// One nice step up. An ordinary user may not raise a thread's priority.
bool RaiseNice() {
    const auto self = static_cast<id_t>(gettid());
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, self);
    return errno == 0 && setpriority(PRIO_PROCESS, self, nice - 1) == 0;
}

}  // namespace

ReaderPriority RaiseReaderPriority() {
    std::string why;
    if (MakeRealtime(why)) {
        return ReaderPriority::Realtime;
    }
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) {
        syslog(LOG_NOTICE, "device reader without real-time scheduling: %s", why.c_str());
    }
    return RaiseNice() ? ReaderPriority::AboveNormal : ReaderPriority::Normal;
}

int CurrentProcessor() {
    return sched_getcpu();
}
