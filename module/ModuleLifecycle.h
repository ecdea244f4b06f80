#pragma once
// What the three entry points do: load-time creation of the shared objects, DBSync,
// opening the register, LibExit and unload. The shared library calls these; tests call
// them directly on a statically linked module.
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace module {

enum class State { Unloaded, Loaded, Attached, Released };
State state();

void load();
void unload();
void dbSync(uint32_t reserved, void* dbHandle, const char* params);
void openRegister(uint32_t reserved, bool modal);
void libExit();
// Throws when an entry point may not run now: load could not make windows, or the module is not
// loaded or was released.
void refuseAfterExit(const char* entry);

// The 21 connection keys that DBSync copies, in order.
const QStringList& connectionKeys();

// Host parameters: UTF-8 "KEY=VALUE" lines (LF or CR LF); keys compared without regard to
// case, the first occurrence wins, lines without "=" are ignored.
class HostParams {
public:
    explicit HostParams(const char* utf8);
    QString value(const QString& key) const;
    bool contains(const QString& key) const;

private:
    QList<QPair<QString, QString>> m_items;
};

// "LANGUAGE" as an integer; 1 when missing, empty, not a number or out of range.
int parseLanguage(const QString& text);

// Clock check of the modal call: true when the clocks differ by more than 0.125 day.
bool clocksDiffer(const QDateTime& server, const QDateTime& local);

}  // namespace module
