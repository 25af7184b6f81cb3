#include "tools/flash/FlashHelp.h"

#include "dialogue/UpdateSteps.h"
#include "serial/BaudRate.h"
#include "tools/flash/FlashExit.h"
#include "tools/flash/FlashOptions.h"

#include <korvana/Version.h>

namespace {

// The speeds, wrapped under the option's text.
std::string Speeds()
{
    // Column 21 is where the option texts of FlashHelpText begin, so the list lines up beneath
    // them. The string opens with that indent and ends without a line break; the literal after it
    // supplies one.
    constexpr std::size_t Indent = 21;
    constexpr std::size_t Width = 78;
    std::string list(Indent, ' ');
    std::size_t column = Indent;
    for (std::size_t i = 0; i < BaudRateTable.size(); ++i) {
        // The comma is part of the item, so it counts towards the width and cannot start a line.
        const std::string item = std::to_string(BaudRateTable[i]) + (i + 1 < BaudRateTable.size() ? "," : "");
        // The first item of a line gets neither a break nor a space, as column still equals Indent
        // there. A later one needs a space plus itself: at column 72, "57600," would reach 79 and
        // moves to the next line, while from column 71 it ends exactly at 78 and stays.
        if (column > Indent && column + 1 + item.size() > Width) {
            list += "\n" + std::string(Indent, ' ');
            column = Indent;
        } else if (column > Indent) {
            list += ' ';
            ++column;
        }
        list += item;
        column += item.size();
    }
    return list;
}

// Words wrapped at 78 columns, every line after the first indented.
std::string Wrapped(const std::string &first, std::string_view words, std::size_t indent)
{
    constexpr std::size_t Width = 78;
    // first is never broken. ErrorCodesText passes one of 14 characters, eight spaces and
    // "check:", with indent 15: the space before the first word brings it to column 15, level with
    // the lines that follow.
    std::string text = first;
    std::size_t column = first.size();
    while (!words.empty()) {
        // Without a further space, find gives npos and substr takes all that is left; words then
        // becomes empty and ends the loop. Two spaces in a row give an empty word, which keeps the
        // extra space.
        const std::size_t space = words.find(' ');
        const std::string_view word = words.substr(0, space);
        words = space == std::string_view::npos ? std::string_view() : words.substr(space + 1);
        // A word longer than the line is not split but runs over; column > indent keeps an empty
        // line from being made for it.
        if (column + 1 + word.size() > Width && column > indent) {
            text += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent || !text.empty()) {
            text += ' ';
            ++column;
        }
        text += word;
        column += word.size();
    }
    return text + "\n";
}

// The update's error codes from its own table: step, meaning, what to check.
std::string ErrorCodesText()
{
    std::string text =
        "Error codes (the window's; the message and the JSON add the cause: no\n"
        "answer within 2500 ms, the answer the device gave, or the line hung up):\n";
    for (const TUpdateErrorRow &row : UpdateErrors) {
        // With a four-character code such as #003 the step name starts at column 8 (2 + 4 + 2),
        // the indent of the lines that follow. The strings built for the call live until the
        // statement ends, which is long enough for the string_view parameter, as Wrapped copies
        // the words into its result.
        text += Wrapped("  " + std::string(row.Code) + "  " + std::string(UpdateStepName(row.Step)) + ":",
                        "\"" + std::string(row.Letter) + "\", " + std::string(row.Meaning), 8);
        text += Wrapped("        check:", row.Check, 15);
    }
    return text;
}

// Pads the status to five characters so that the descriptions line up: 0 gets four spaces, 143
// gets two. The number must not be longer than that, since 5 - text.size() is unsigned and would
// wrap round.
std::string Code(TFlashExit exit)
{
    std::string text = std::to_string(ExitStatus(exit));
    return text + std::string(5 - text.size(), ' ');
}

}  // namespace

// Ends with a line break: the literal that follows in FlashHelpText opens with another, which
// makes the blank line below the usage.
std::string FlashUsageLine()
{
    return "Usage: korvana-flash [options] PACKAGE.kvn --port DEV [--port DEV ...]\n"
           "       korvana-flash [options] --watch --match PATTERN [--max N] PACKAGE.kvn\n"
           "       korvana-flash --verify-only PACKAGE.kvn\n"
           "       korvana-flash --list-ports | --help | --version\n";
}

std::string FlashHelpText()
{
    return FlashUsageLine() + R"(
Writes the firmware of an update package into one or more devices on serial
lines, the way the window's Start does: the same requests in the same order,
the same speeds, error codes and log texts. With several --port options every
device is updated at the same time, each on its own; one device's failure
does not touch the others.

  -p, --port DEV     a device path (/dev/ttyUSB0, /dev/serial/by-id/..., a
                     pseudo-terminal) or COMn, which means $KORVANA_COMn when
                     set, else the device assigned to COMn in the window's
                     CONFIG, else /dev/ttyS(n-1), as in the window;
                     repeatable, each device once
  -b, --baud N       the starting speed (default )"
           + std::to_string(DefaultFlashBaudRate) + R"(; the blocks go at
                     57600), one of
)" + Speeds()
           + R"(
  -a, --address XXXX the device address, four hex digits of either case,
                     neither byte 00 (default )"
           + std::string(DefaultFlashAddress) + R"()
  --watch            a flashing station: flash each device that matches
                     --match as it is plugged in, several at once, one
                     result each, until a signal or --max; no --port
  --match PATTERN    a glob on the /dev/serial/by-id name (usb-FTDI_*) or
                     the adapter's VID:PID (0403:6001); other serial
                     devices (a modem, a GPS) are left alone
  --max N            end the station after N devices
  --list-ports       list the serial devices present and whether this user
                     may open them, then exit
  --verify-only      check the package and show what "kvn verify" shows:
                     the "kvn info" report, the signature and its signer
  --trust DIR        the trusted keys (.pub files) of DIR instead of
                     /etc/korvana/trusted-keys and ~/.config/korvana/
                     trusted-keys, for this run; repeatable. While any
                     trusted key exists, only a package whose PACKAGE.kvn.sig
                     one of them verifies is sent. DIR must be a folder
                     (else exit 2); keys someone other than root and this
                     user could change are refused, and every package with
                     them
  --force            send an image that is all zero bytes, which the
                     checksum passes only by accident
  -j, --json         JSON Lines on stdout, one object a line: at the end one
                     record per device (port, outcome, errorCode,
                     blocksConfirmed, seconds, bytesPerSecond, lateAnswers,
                     signal, byId, step, reason, cause, answer, started,
                     ended, identity, package, version, host, portDevice),
                     then a summary (version, package with
                     its sha256, counts, exitStatus); with --list-ports and
                     --verify-only their records; "jq -s" makes an array
  --log DIR          write one log file per device and run into DIR (made
                     when missing), named by port and time (UTC)
  -q, --quiet        print only errors and the summary
  -v, --trace        every request and answer, in hex with times, into the
                     device's log file, or onto stderr without --log
  -h, --help         this text
  -V, --version      the version

Progress: on a terminal one line per device (percent, blocks, rate, time
left), redrawn in place; otherwise plain lines at each phase and every 10 %.
SIGHUP, SIGQUIT, SIGINT and SIGTERM stop every update: nothing more is sent,
each port is released, restored and closed, and the devices end "stopped".

A station (--watch) prints each device's result, and with --json its JSON
line, as soon as it ends, and runs on after failures; a device is flashed
again only once it was unplugged and plugged in again. A signal stops the
running updates as above; then the count of each outcome.

)" + ErrorCodesText()
           + R"(
Exit status (with several devices, the highest of any device):
  )" + Code(TFlashExit::Updated)
           + R"(every device updated
  )" + Code(TFlashExit::PackageInvalid)
           + R"(the package is invalid
  )" + Code(TFlashExit::Usage)
           + R"(usage error
  )" + Code(TFlashExit::PortFailed)
           + R"(a port could not be opened (not found, no permission, busy)
  )" + Code(TFlashExit::DeviceFailed)
           + R"(a device failed the update; the message has its "#00N" code and step
  )" + Code(TFlashExit::WriteFailed)
           + R"(a result could not be written (stdout, stderr, a log file)
  )" + Code(TFlashExit::NoDeviceManager)
           + R"(--watch: the device manager (udev) does not run here
  )" + Code(TFlashExit::Hangup)
           + R"(stopped by SIGHUP (a closed terminal or session)
  )" + Code(TFlashExit::Interrupted)
           + R"(stopped by SIGINT
  )" + Code(TFlashExit::Quit)
           + R"(stopped by SIGQUIT
  )" + Code(TFlashExit::Terminated)
           + R"(stopped by SIGTERM

Permissions: serial devices belong to the group dialout; a user who may not
open one joins it with
    sudo usermod -aG dialout "$USER"
and logs in again. For USB serial adapters, one udev rule (one line) in
/etc/udev/rules.d/70-korvana.rules gives them to that group and keeps
ModemManager from probing them (its AT commands would reach the device):
    SUBSYSTEM=="tty", ATTRS{idVendor}=="0403", ATTRS{idProduct}=="6001",
    GROUP="dialout", MODE="0660", ENV{ID_MM_DEVICE_IGNORE}="1"
The ids are the adapter's, as lsusb shows them;
sudo udevadm control --reload && sudo udevadm trigger applies it. For a name
that stays the same from one plug-in to the next, use the adapter's link in
/dev/serial/by-id/, which needs no rule.
)";
}

std::string FlashVersionText()
{
    return std::string("korvana-flash ") + KorvanaVersion + "\n";
}
