#include "sim/SimOptions.h"

#include "cli/OptionParser.h"
#include "protocol/Cp1251.h"
#include "protocol/HexText.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace {

enum TOptionId : int {
    OptDevice = 1000,
    OptLink,
    OptReport,
    OptFrom,
    OptLetter,
    OptKey,
    OptName,
    OptManufacturer,
    OptDate,
    OptBatch,
    OptSerial,
    OptWrong,
    OptSilent,
    OptNoise,
    OptFlood,
    OptFloodAt,
    OptBadChecksum,
    OptSplit,
    OptFragment,
    OptOthers,
    OptStray,
    OptLate,
    OptPaced,
    OptAdapterLatency,
    OptHangupAfter,
    OptSeed,
    OptHelp,
    OptVersion,
};

// Ties what the general parser needs to know about an option to the id the switch uses.
struct TSimOption {
    TKnownOption Known;
    TOptionId Id;
};

constexpr TOptionValue Value = TOptionValue::Required;
constexpr TSimOption SimOptions[] = {
    {{"device", 0, Value}, OptDevice},
    {{"link", 0, Value}, OptLink},
    {{"report", 0, Value}, OptReport},
    {{"from", 0, Value}, OptFrom},
    {{"letter", 0, Value}, OptLetter},
    {{"key", 0, Value}, OptKey},
    {{"name", 0, Value}, OptName},
    {{"manufacturer", 0, Value}, OptManufacturer},
    {{"date", 0, Value}, OptDate},
    {{"batch", 0, Value}, OptBatch},
    {{"serial", 0, Value}, OptSerial},
    {{"wrong", 0, Value}, OptWrong},
    {{"silent", 0, Value}, OptSilent},
    {{"noise", 0, Value}, OptNoise},
    {{"flood", 0, Value}, OptFlood},
    {{"flood-at", 0, Value}, OptFloodAt},
    {{"bad-checksum"}, OptBadChecksum},
    {{"split"}, OptSplit},
    {{"fragment", 0, Value}, OptFragment},
    {{"others", 0, Value}, OptOthers},
    {{"stray", 0, Value}, OptStray},
    {{"late", 0, Value}, OptLate},
    {{"paced"}, OptPaced},
    {{"adapter-latency", 0, Value}, OptAdapterLatency},
    {{"hangup-after", 0, Value}, OptHangupAfter},
    {{"seed", 0, Value}, OptSeed},
    {{"help", 'h'}, OptHelp},
    {{"version", 'V'}, OptVersion},
};

// The parser takes only the Known half of each row, so the ids stay private to this code.
std::vector<TKnownOption> SimOptionSpecs()
{
    std::vector<TKnownOption> knownOptions;
    for (const TSimOption &option : SimOptions)
        knownOptions.push_back(option.Known);
    return knownOptions;
}

// A linear search by long name is enough for two dozen rows.
TOptionId IdOf(std::string_view name)
{
    for (const TSimOption &option : SimOptions)
        if (option.Known.Name == name)
            return option.Id;
    return OptHelp;  // not reached: the parser knows only these names
}

// Lower-case digits are refused. Empty text passes, so both callers compare the length first.
bool IsUpperHex(std::string_view text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Four upper-case hex digits, neither byte 0x00 (it would read as a frame start).
std::optional<std::uint16_t> ParseAddress(std::string_view text)
{
    if (text.size() != 4 || !IsUpperHex(text))
        return std::nullopt;
    // "0901" gives 0x0901 and passes; "0900" fails on its low byte and "0001" on its high byte.
    const std::uint16_t address = HexToWord(text);
    if ((address & 0xFF00) == 0 || (address & 0x00FF) == 0)
        return std::nullopt;
    return address;
}

// The length test comes before the conversion, so each substr below yields exactly two digits.
std::optional<TIdentityKey> ParseKey(std::string_view text)
{
    if (text.size() != IdentityKeyLength * 2 || !IsUpperHex(text))
        return std::nullopt;
    TIdentityKey key{};
    // Key byte i comes from characters 2i and 2i+1: byte 3 is read from characters 6 and 7.
    for (std::size_t i = 0; i < IdentityKeyLength; ++i)
        key[i] = HexToByte(text.substr(i * 2, 2));
    return key;
}

// Both limits are inclusive. Number also decides the sign rule: from_chars accepts "-5" for int,
// where the minimum must refuse it, but fails on a minus sign for an unsigned type.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view text, Number minimum, Number maximum)
{
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value too large for Number is an error, not a wrapped result, and the end check refuses
    // leftovers such as the "ms" of "16ms".
    if (error != std::errc() || end != text.data() + text.size() || value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

// Identity items are typed in UTF-8 and kept in Windows-1251, at most 16 bytes.
std::optional<std::string> ParseItem(std::string_view utf8)
{
    // The limit applies to the converted bytes, not to what was typed: "Корвана-М2" is 18 bytes in
    // UTF-8 but 10 in Windows-1251, so it fits.
    auto item = Utf8ToCp1251Strict(utf8);
    if (!item || item->size() > IdentityItemMaxLength)
        return std::nullopt;
    return item;
}

}  // namespace

TSimOptionsResult ParseSimOptions(int argc, char **argv)
{
    TSimOptionsResult result;
    TSimOptions options;
    auto fail = [&](const std::string &message) {
        result.Error = message;
        return result;
    };

    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const TParsedArguments parsed = ParseArguments(SimOptionSpecs(), args);
    if (!parsed.Ok())
        return fail(parsed.Error);
    // --help and --version answer whatever else is there.
    if (parsed.Has("help")) {
        result.Help = true;
        return result;
    }
    if (parsed.Has("version")) {
        result.Version = true;
        return result;
    }
    if (!parsed.Arguments.empty())
        return fail(UnexpectedArgumentText(parsed.Arguments.front()));
    for (const TOptionUse &use : parsed.Uses) {
        const int id = IdOf(use.Name);
        const std::string_view value = use.Value;
        // Built by appends: gcc 12 at -O3 warns falsely (-Wrestrict) on "'" + std::string + "'".
        std::string shown(1, '\'');
        shown.append(value).push_back('\'');
        switch (id) {
        case OptDevice: options.DevicePath = value; break;
        case OptLink: options.LinkPath = value; break;
        case OptReport: options.ReportPath = value; break;
        case OptFrom: {
            const auto address = ParseAddress(value);
            if (!address)
                return fail("--from needs four upper-case hex digits without a 00 byte, got " + shown);
            options.AnswerAddress = *address;
            break;
        }
        case OptLetter:
            // A printable ASCII letter, so that it decodes as itself.
            if (value.size() != 1
                || !((value[0] >= 'A' && value[0] <= 'Z') || (value[0] >= 'a' && value[0] <= 'z')))
                return fail("--letter needs one ASCII letter, got " + shown);
            options.AnswerLetter = static_cast<std::uint8_t>(value[0]);
            break;
        case OptKey: {
            const auto key = ParseKey(value);
            if (!key)
                return fail("--key needs 32 upper-case hex digits, got " + shown);
            options.Identity.Key = *key;
            break;
        }
        case OptName:
        case OptManufacturer:
        case OptDate:
        case OptBatch:
        case OptSerial: {
            auto item = ParseItem(value);
            if (!item)
                return fail("identity items are at most 16 Windows-1251 characters, got " + shown);
            std::string *target[] = {&options.Identity.Name, &options.Identity.Manufacturer,
                                     &options.Identity.Date, &options.Identity.Batch,
                                     &options.Identity.SerialNumber};
            *target[id - OptName] = std::move(*item);
            break;
        }
        case OptWrong: {
            const auto fault = ParseCountedFault(value, false);
            if (!fault)
                return fail("--wrong needs COMMAND:K, got " + shown);
            options.Faults.Wrong.push_back(*fault);
            break;
        }
        case OptSilent:
            if (!ParseSilentSet(value, options.Faults))
                return fail("--silent needs command letters, 'all' or COMMAND:K, got " + shown);
            break;
        case OptNoise: {
            const auto count = ParseNumber<int>(value, 0, 4096);
            if (!count)
                return fail("--noise needs a count from 0 to 4096, got " + shown);
            options.NoiseBytes = *count;
            break;
        }
        case OptFlood: {
            const auto count = ParseNumber<std::uint32_t>(value, 0, 1u << 30);
            if (!count)
                return fail("--flood needs a count from 0 to 1073741824, got " + shown);
            options.FloodBytes = *count;
            break;
        }
        case OptFloodAt:
            if (value == "open") {
                options.FloodAtOpen = true;
                options.Faults.FloodDuring.reset();
            } else if (const auto fault = ParseCountedFault(value, false)) {
                options.FloodAtOpen = false;
                options.Faults.FloodDuring = *fault;
            } else {
                return fail("--flood-at needs 'open' or COMMAND:K, got " + shown);
            }
            break;
        case OptBadChecksum: options.BadChecksum = true; break;
        case OptSplit: options.Fragment = TFragmentMode::Bytes; break;
        case OptFragment:
            if (value == "whole") {
                options.Fragment = TFragmentMode::Whole;
            } else if (value == "bytes") {
                options.Fragment = TFragmentMode::Bytes;
            } else if (value.starts_with("at:")) {
                const auto at = ParseNumber<std::size_t>(value.substr(3), 1, 64);
                if (!at)
                    return fail("--fragment at:N needs N from 1 to 64, got " + shown);
                options.Fragment = TFragmentMode::At;
                options.FragmentAt = *at;
            } else if (value.starts_with("random:")) {
                const auto seed = ParseNumber<std::uint32_t>(value.substr(7), 0, UINT32_MAX);
                if (!seed)
                    return fail("--fragment random:SEED needs a number, got " + shown);
                options.Fragment = TFragmentMode::Random;
                options.FragmentSeed = *seed;
            } else {
                return fail("--fragment needs whole, bytes, at:N or random:SEED, got " + shown);
            }
            break;
        case OptOthers: {
            const auto count = ParseNumber<int>(value, 0, 64);
            if (!count)
                return fail("--others needs a count from 0 to 64, got " + shown);
            options.Others = *count;
            break;
        }
        case OptStray: {
            const auto fault = ParseCountedFault(value, false);
            if (!fault)
                return fail("--stray needs COMMAND:K, got " + shown);
            options.Faults.Stray.push_back(*fault);
            break;
        }
        case OptLate: {
            const auto fault = ParseLateFault(value);
            if (!fault)
                return fail("--late needs COMMAND:K:MS, got " + shown);
            options.Faults.Late.push_back(*fault);
            break;
        }
        case OptPaced: options.Paced = true; break;
        case OptAdapterLatency: {
            // An FTDI's latency timer takes 1 to 255 ms.
            const auto latency = ParseNumber<int>(value, 1, 255);
            if (!latency)
                return fail("--adapter-latency needs milliseconds from 1 to 255, got " + shown);
            options.AdapterLatencyMs = *latency;
            break;
        }
        case OptHangupAfter: {
            const auto fault = ParseCountedFault(value, true);
            if (!fault)
                return fail("--hangup-after needs COMMAND:K or K, got " + shown);
            options.Faults.Hangup = *fault;
            break;
        }
        case OptSeed: {
            const auto seed = ParseNumber<std::uint32_t>(value, 0, UINT32_MAX);
            if (!seed)
                return fail("--seed needs a number, got " + shown);
            options.Seed = *seed;
            break;
        }
        default: break;  // --help and --version, answered above
        }
    }
    result.Options = std::move(options);
    return result;
}

std::string SimHelpText()
{
    // A raw string keeps line breaks, quotes and backslashes exactly as written. The identity
    // defaults and numeric limits quoted in it are typed by hand, so they have to be updated along
    // with TDeviceIdentity::Defaults and the checks in ParseSimOptions.
    return R"(Usage: korvana-sim [OPTION]...
The simulated update device on a serial line.

It creates a pseudo-terminal pair, sets it raw at 9600 8N1 and prints the
slave's path as the first line on stdout; the tool opens that path as its
port. Every request is answered from address 0901, whatever address it was
sent to: "0" to j, I, N, k, m, L, H and anything unknown; the 16 key bytes
to G07; the identity items XOR the key to G01..G05 (an item shorter than 16
bytes is followed by one data byte 0x00 that ends the answer text); "0" to
G06. A request with a wrong checksum is counted and not answered.

After each report it writes, a line "report PATH" follows on stdout.
SIGUSR1 writes the report and carries on; SIGTERM, SIGINT and SIGHUP write
it and exit 0.

Line:
  --device PATH        use this serial device instead of a pseudo-terminal
  --link PATH          also make a symlink PATH to the slave (replaced if it
                       exists, removed on exit)
  --report FILE        where the JSON report goes (replaced atomically)

Device:
  --from HHHH          answer from this address (hex, e.g. 9049: then the
                       tool takes no packet for an answer)
  --letter C           answer every request with command letter C instead of
                       the request's own (a lower-case C comes with bit 7 set)
  --key HEX32          the 16 key bytes as 32 upper-case hex digits
  --name TEXT          G01, default "Корвана-М2"
  --manufacturer TEXT  G02, default "НПП Сигнал"
  --date TEXT          G03, default "20.12.2026"
  --batch TEXT         G04, default "П-0042"
  --serial TEXT        G05, default "000123456"
                       (items in UTF-8, at most 16 Windows-1251 characters)

Faults (any may be combined; K counts requests of that command from 1):
  --wrong C:K          answer "1" to the K-th request C (e.g. N:200);
                       repeatable
  --silent LETTERS     never answer these commands (e.g. HLG); "all" for
                       every command; repeatable
  --silent C:K         leave the K-th request C alone unanswered (e.g.
                       L:118); repeatable
  --from HHHH          see above
  --noise N            N random non-zero bytes before every answer
  --flood N            right after the first answer, N bytes of line
                       noise (random non-zero bytes, every 64th one 0x00,
                       never an answering address behind a 0x00), as fast
                       as the line takes them, in 64 KiB slices; an answer
                       due meanwhile goes out between two slices
  --flood-at open      start the flood as soon as the line is up instead
  --flood-at C:K       start it when the K-th request C comes; that
                       request's answer follows the whole flood
  --bad-checksum       every answer with a wrong checksum
  --fragment MODE      how each answer is cut into writes: whole (one
                       write, the default), bytes (one byte per write),
                       at:N (the first N bytes, then the rest), random:SEED
                       (one to three pieces cut at random, from a generator
                       seeded with SEED); the pieces of at:N and random go
                       out 500 us apart, as a UART driver hands them over
  --split              the same as --fragment bytes
  --others N           N short packets from address 9049 behind each
                       answer, in the same write (0 to 64)
  --stray C:K          before the answer to the K-th request C, a copy of
                       the answer sent last; the answer itself follows
                       50 ms later
  --late C:K:MS        answer the K-th request C after MS ms, reading and
                       answering on meanwhile; repeatable
  --paced              each byte, received or sent, takes 10 bit times at
                       the speed the port is set to: an answer is complete
                       when its request's last byte and then its own bytes
                       have crossed the wire, and comes in reads of up to 8
                       bytes, as a UART's receive FIFO hands them over
  --adapter-latency MS a USB adapter with a latency timer of MS ms (1 to
                       255) between the device and the tool: it holds an
                       answer's bytes until MS ms after the first of them
                       came in, and hands over what came by then, the rest
                       MS ms later (an FTDI's default is 16, its
                       low-latency mode 1)
  --hangup-after C:K   at the K-th request C (or, as plain K, at the K-th
                       request of any kind) drop the line without
                       answering it: close the pty, write the report with
                       reason "hangup" and exit 0
  --seed N             seed of the noise bytes and of the flood

  -h, --help           this text
  -V, --version        the program's version
)";
}
