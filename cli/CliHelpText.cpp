/*
 * Builds the --help text in Russian or in English. The Russian text takes usages and summaries
 * from the command table and adds RussianOptions, all passed through CliText. The English text
 * swaps each summary for the EnglishSummaries entry of the same name, swaps the Russian argument
 * words in the synopses for English ones, and appends EnglishOptions. HelpInEnglish picks the
 * language from the locale variables, falling back to the system locale, and UsageText puts the
 * parts together for either language.
 */
#include "CliHelpText.h"

#include "CliCommands.h"
#include "CliText.h"

#include <QLocale>
#include <QStringList>

#include <cstdlib>
#include <string_view>
#include <utility>

namespace {

// Name is compared with TCliCommand::Name as a string_view, so it must be spelled exactly as in
// the command table.
struct TEnglishSummary {
  std::string_view Name;
  const char* Summary;
};

// The lookup goes by name, so the order here does not matter. A command added to the table without
// a row here shows its Russian summary in the English help.
constexpr TEnglishSummary EnglishSummaries[] = {
    {"ports", "list the serial ports"},
    {"search", "search the line for sensors"},
    {"info", "connection check: type, firmware, serial number, state"},
    {"watch", "poll the readings every 500 ms (10 times by default)"},
    {"read-settings", "read the sensor's settings"},
    {"write-settings",
     "write settings: write fields (Address, Protocol, AverageTime, NewPassword, ...); "
     "without Address the address stays"},
    {"history",
     "the sensor's snapshots, taken before every write, newest first: id, time (UTC), command, confirmed fields"},
    {"diff",
     "the settings in which the sensor differs from a snapshot or a profile: field, sensor, snapshot or profile"},
    {"restore",
     "write back the settings and the tare table that differ from a snapshot (after a snapshot of its own)"},
    {"undo", "restore the sensor's newest snapshot"},
    {"hash", "the sensor's HASH for a password reset"},
    {"reset-password", "reset the password with a code of 32 hexadecimal digits"},
    {"incl-zero", "write the inclinometer zero (degrees, -128 to 127)"},
    {"monitor-link", "PEMU Monitor: PIN code (off: no PIN code) and the legacy data format (1)"},
    {"firmware",
     "update the sensor's firmware from an .eraw file; without a file: the file of this sensor's last update, "
     "when it has not changed"},
    {"tare read",
     "read the tare table (litres and ADC); --out saves it to a file, --pdf writes the tare "
     "certificate and beside it its JSON twin with the table's SHA-256"},
    {"tare verify", "check the sensor's tare table against a certificate's JSON twin"},
    {"tare write", "write the tare table from a file"},
    {"log read", "read the sensor's event log"},
    {"log clear",
     "clear the event log in the sensor; it is read first and saved to the sensor's history folder "
     "(log-<UTC time>.csv)"},
    {"autotare start", "start automatic taring (by default 200.00 pulses per litre, period 30 s, deviation 2)"},
    {"autotare stop", "stop automatic taring"},
    {"autotare pause", "pause or resume automatic taring"},
    {"autotare points", "the automatic taring points from the sensor; --save saves them to the Tare folder"},
    {"remote compose",
     "S485 lines for a sensor on a remote device: a settings read, or write fields (Protocol, "
     "BaudRate, EmptyTank, FullTank, OutputFormat, NewPassword, Bluetooth, FreqMode, AverageTime, "
     "FreqFull, FreqEmpty, Address); --out saves them to a command file"},
    {"remote send", "send S485 lines to a device through the server"},
    {"remote status", "the state of sent commands and the devices' replies"},
};

// The argument words of the synopses, in English.
constexpr std::pair<const char*, const char*> EnglishArgumentWords[] = {
    {"ПОЛЕ=ЗНАЧЕНИЕ", "FIELD=VALUE"}, {"КОД", "CODE"}, {"КРЕН", "ROLL"}, {"ТАНГАЖ", "PITCH"}, {"СТРОКА", "LINE"},
};

// Plain text, not marked for translation, appended to the English help exactly as written.
constexpr const char* EnglishOptions =
    "\nOptions:\n"
    "  --port PATH       serial port (/dev/ttyUSB0, COM3)\n"
    "  --speed N         9600, 19200, 38400, 57600, 115200; 0 or absent: Auto\n"
    "  --port BLE-X.Y    a BLE adapter from the ports list (the sensor is chosen with --device)\n"
    "  --address N       sensor address, 0-254\n"
    "  --device NUMBER   number of a sensor found by the BLE adapter (instead of --address)\n"
    "  --password TEXT   sensor password, 8 characters; other users see an argument in the process list\n"
    "  --password-file FILE  the sensor password from a file only its owner may read (chmod 600)\n"
    "  --ask-password    type the sensor password at the terminal without echo\n"
    "                    none of these: the variable PEMU_SENSOR_PASSWORD, else the PASS folder\n"
    "                    or the default password\n"
    "  NewPassword       write-settings, remote compose: the field without =VALUE takes the new password\n"
    "                    from --new-password-file FILE, else the variable PEMU_NEW_PASSWORD,\n"
    "                    else it is typed twice at the terminal without echo\n"
    "  --json            the result as JSON on stdout\n"
    "  --out FILE        tare read: save the table to a tare table file (UTF-16);\n"
    "                    remote compose: save the lines to a command file (.atc)\n"
    "  --pdf FILE        tare read: write the tare certificate (PDF) in the language of this help\n"
    "                    and its JSON twin (FILE with .json)\n"
    "  --snapshot ID     diff: the snapshot to compare with (ids from history); snapshots live in\n"
    "                    $XDG_DATA_HOME/PEMURida/history/<serial>/\n"
    "  --profile FILE    diff: the configuration page's profile to compare with (Profile/PEMU-*.ini)\n"
    "\nRemote configuration (no port is opened):\n"
    "  --speed N         remote compose: the device's RS-485 speed, 19200 by default\n"
    "  --server ADDRESS  server address without https://\n"
    "  --login LOGIN     server login; the password comes from --server-password-file FILE (readable\n"
    "                    by its owner only), else the variable PEMU_SERVER_PASSWORD, else it is typed\n"
    "                    at the terminal without echo\n"
    "  --ca-file FILE    an extra root certificate (else CaFile of [SERVERS] in PEMURida.ini)\n"
    "  --device NUMBER   remote send: device number, 10000-9999999\n"
    "  --query D:Q       remote status: device number and query number, repeatable\n"
    "\nProgress messages go to stderr.\n"
    "Exit status: 0 success, 1 the operation failed, 2 bad arguments.\n";

// QT_TRANSLATE_NOOP in the "pemuctl" context yields the string itself and lets the translation
// tools collect it. UsageText translates it at display time through CliText.
constexpr const char* RussianOptions = QT_TRANSLATE_NOOP(
    "pemuctl",
    "\nПараметры:\n"
    "  --port PATH       последовательный порт (/dev/ttyUSB0, COM3)\n"
    "  --speed N         9600, 19200, 38400, 57600, 115200; 0 или без параметра: Авто\n"
    "  --port BLE-X.Y    BLE-адаптер из списка ports (датчик выбирается по --device)\n"
    "  --address N       адрес датчика, 0-254\n"
    "  --device NUMBER   номер датчика, найденного BLE-адаптером (вместо --address)\n"
    "  --password TEXT   пароль датчика, 8 символов; аргумент виден другим пользователям в списке процессов\n"
    "  --password-file FILE  пароль датчика из файла, который читает только владелец (chmod 600)\n"
    "  --ask-password    ввести пароль датчика с терминала без отображения\n"
    "                    без этих параметров: переменная PEMU_SENSOR_PASSWORD, иначе папка PASS\n"
    "                    или пароль по умолчанию\n"
    "  NewPassword       write-settings, remote compose: поле без =ЗНАЧЕНИЕ берёт новый пароль\n"
    "                    из --new-password-file FILE, иначе из переменной PEMU_NEW_PASSWORD,\n"
    "                    иначе он вводится дважды с терминала без отображения\n"
    "  --json            результат в JSON на stdout\n"
    "  --out FILE        tare read: сохранить таблицу в файл тарировки (UTF-16);\n"
    "                    remote compose: сохранить строки в файл команд (.atc)\n"
    "  --pdf FILE        tare read: записать протокол тарировки (PDF) на языке этой справки\n"
    "                    и его JSON-двойник (FILE с .json)\n"
    "  --snapshot ID     diff: снимок для сравнения (номера выводит history); снимки лежат в\n"
    "                    $XDG_DATA_HOME/PEMURida/history/<серийный номер>/\n"
    "  --profile FILE    diff: профиль страницы конфигурирования для сравнения (Profile/PEMU-*.ini)\n"
    "\nУдалённое конфигурирование (порт не открывается):\n"
    "  --speed N         remote compose: скорость RS-485 прибора, по умолчанию 19200\n"
    "  --server ADDRESS  адрес сервера без https://\n"
    "  --login LOGIN     логин на сервере; пароль берётся из --server-password-file FILE (файл читает\n"
    "                    только владелец), иначе из переменной PEMU_SERVER_PASSWORD, иначе вводится\n"
    "                    с терминала без отображения\n"
    "  --ca-file FILE    дополнительный корневой сертификат (иначе CaFile из [SERVERS] PEMURida.ini)\n"
    "  --device NUMBER   remote send: номер прибора, 10000-9999999\n"
    "  --query D:Q       remote status: номер прибора и номер запроса, можно несколько раз\n"
    "\nСообщения о ходе операции выводятся в stderr.\n"
    "Код возврата: 0 успех, 1 операция не удалась, 2 ошибка в параметрах.\n");

// A command without an English summary keeps its Russian one rather than showing nothing.
QString EnglishSummary(const TCliCommand& command) {
  // A linear scan over a small constant table, stopping at the first matching name.
  for (const TEnglishSummary& entry : EnglishSummaries) {
    if (entry.Name == command.Name) return QString::fromUtf8(entry.Summary);
  }
  // The fallback is the raw source summary; it does not go through CliText.
  return QString::fromUtf8(command.Summary);
}

// Replaces every occurrence of each Russian word in turn. For example, "incl-zero КРЕН ТАНГАЖ
// --port PATH" becomes "incl-zero ROLL PITCH --port PATH". Words not in the list, such as ID or
// FILE, stay as they are.
QString EnglishSynopsis(QString synopsis) {
  for (const auto& [russian, english] : EnglishArgumentWords)
    synopsis.replace(QString::fromUtf8(russian), QString::fromUtf8(english));
  return synopsis;
}

}  // namespace

// The first of LC_ALL, LC_MESSAGES and LANG that is set and non-empty decides alone, English or
// not. With LC_ALL=ru_RU.UTF-8 and LANG=en_US the help is Russian, and "C" or "POSIX" also give
// Russian. Only when all three are unset or empty does the system locale's language decide.
bool HelpInEnglish() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // The prefix test accepts any value beginning with "en", such as "en" or "en_GB.UTF-8".
    if (value && *value) return std::string_view(value).starts_with("en");
  }
  return QLocale::system().language() == QLocale::English;
}

// The header is followed by two lines per command: the synopsis indented by two spaces and the
// summary indented by six. The options block comes last.
QString UsageText(bool english) {
  QString usage = english ? QStringLiteral("Usage: pemuctl COMMAND [options]\n\nCommands:\n")
                          : CliText("Использование: pemuctl КОМАНДА [параметры]\n\nКоманды:\n");
  for (const TCliCommand& command : CliCommands()) {
    // trimmed() drops the trailing space when Usage is empty, so "ports" shows without a trailing
    // blank.
    const QString synopsis = (QString(command.Name) + ' ' + command.Usage).trimmed();
    // The Russian summary is translated at display time through CliText, because the table keeps
    // only the untranslated source text.
    usage += QString("  %1\n      %2\n")
                 .arg(english ? EnglishSynopsis(synopsis) : synopsis,
                      english ? EnglishSummary(command) : CliText(command.Summary));
  }
  usage += english ? QString::fromUtf8(EnglishOptions) : CliText(RussianOptions);
  return usage;
}
