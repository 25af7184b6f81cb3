/*
 * Turns the figures of one chatty-line run into three printed lines and one JSON object. Both come
 * from the same struct, the text with its times and sizes rounded and the JSON with the values as
 * they are. Nothing is measured or held to a target here: the one verdict, whether the capture is
 * complete, arrives ready-made in the figures.
 */
#include "bench/ChattyLineReport.h"

#include "bench/ReportTable.h"

#include <algorithm>
#include <cstdio>

void ReportChattyLine(const TChattyLineFigures &c, std::ostream &out, QJsonObject &json)
{
    // One buffer serves all three lines, so each must be written out before the next snprintf
    // overwrites it. A line too long for it would be cut, not written past its end.
    char line[300];
    out << "Chatty line: " << Format("%.0f", c.Seconds)
        << " s of non-zero bytes with a 0x00 every 64 at full pty speed, terminal window open, DUMP capture "
           "on\n\n";
    // The casts are needed because %llu takes unsigned long long, while std::uint64_t may be a
    // different type of the same width.
    std::snprintf(
        line, sizeof line,
        "bytes sent %llu, handed over %llu, chunks accepted %llu, dropped whole %llu, e_Receive %d chars\n",
        static_cast<unsigned long long>(c.BytesSent), static_cast<unsigned long long>(c.BytesReceived),
        static_cast<unsigned long long>(c.ChunksAccepted), static_cast<unsigned long long>(c.ChunksDropped),
        c.ReceiveFieldChars);
    out << line;
    std::snprintf(line, sizeof line,
                  "RSS start %.1f MB, max %.1f MB, end %.1f MB (10^6 bytes); 50 ms timer: %llu ticks, late "
                  "by %.1f ms at p99, %.1f ms at most\n",
                  c.RssStartMB, c.RssMaxMB, c.RssEndMB, static_cast<unsigned long long>(c.TimerTicks),
                  c.LatenessP99Ms, c.LatenessMaxMs);
    out << line;
    std::snprintf(line, sizeof line, "capture %llu bytes, expected %llu: %s\n\n",
                  static_cast<unsigned long long>(c.CaptureBytes),
                  static_cast<unsigned long long>(c.ExpectedCaptureBytes),
                  c.CaptureComplete ? "every byte of every accepted chunk" : "INCOMPLETE");
    out << line;
    // QJsonValue has no constructor for unsigned 64-bit numbers, so the counts go in as qint64,
    // which holds them up to 2^63 - 1.
    json.insert("chatty_line", QJsonObject{
                                   {"seconds", c.Seconds},
                                   {"bytes_sent", static_cast<qint64>(c.BytesSent)},
                                   {"bytes_received", static_cast<qint64>(c.BytesReceived)},
                                   {"chunks_accepted", static_cast<qint64>(c.ChunksAccepted)},
                                   {"chunks_dropped", static_cast<qint64>(c.ChunksDropped)},
                                   {"rss_start_mb", c.RssStartMB},
                                   {"rss_max_mb", c.RssMaxMB},
                                   {"rss_end_mb", c.RssEndMB},
                                   {"timer_ticks", static_cast<qint64>(c.TimerTicks)},
                                   {"lateness_p99_ms", c.LatenessP99Ms},
                                   {"lateness_max_ms", c.LatenessMaxMs},
                                   {"capture_bytes", static_cast<qint64>(c.CaptureBytes)},
                                   {"expected_capture_bytes", static_cast<qint64>(c.ExpectedCaptureBytes)},
                                   {"capture_complete", c.CaptureComplete},
                               });
}
