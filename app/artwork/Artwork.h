#pragma once
// The window pictures, compiled into the korvana_artwork static library.
// Call InitArtwork() once after the QApplication exists and before the first
// picture is loaded: a resource inside a static library is not registered on
// its own.

void InitArtwork();

// Main window skin (24-bit RGB).
inline constexpr const char *kBackground = ":/skin/background.png";  // 632 x 446
inline constexpr const char *kFile1 = ":/skin/file_1.png";            // 100 x 44, highlighted
inline constexpr const char *kFile2 = ":/skin/file_2.png";            // 100 x 44, pressed
inline constexpr const char *kStart1 = ":/skin/start_1.png";          // 138 x 40, highlighted
inline constexpr const char *kStart2 = ":/skin/start_2.png";          // 138 x 40, pressed
inline constexpr const char *kExit1 = ":/skin/exit_1.png";            // 113 x 45, highlighted
inline constexpr const char *kExit2 = ":/skin/exit_2.png";            // 113 x 45, pressed
inline constexpr const char *kInfo1 = ":/skin/info_1.png";            // 44 x 58, highlighted
inline constexpr const char *kInfo2 = ":/skin/info_2.png";            // 44 x 58, pressed
inline constexpr const char *kInfo3 = ":/skin/info_3.png";            // 44 x 58, passive
inline constexpr const char *kBannerColor = ":/skin/banner_color.png";  // 400 x 150
inline constexpr const char *kBannerBW = ":/skin/banner_bw.png";        // 400 x 150, grey twin
inline constexpr const char *kGirlColor = ":/skin/girl_color.png";      // 69 x 171
inline constexpr const char *kGirlBW = ":/skin/girl_bw.png";            // 69 x 171, grey twin

// Icons (with alpha).
inline constexpr const char *kIcon = ":/skin/icon.png";                  // 32 x 32, window icon
inline constexpr const char *kSendIcon = ":/skin/send_icon.png";         // 30 x 30
inline constexpr const char *kReceiveIcon = ":/skin/receive_icon.png";   // 30 x 30

// Banner of the demo update package: a complete 8-bit BMP file, 400 x 150,
// small enough for a package's banner region (at most 65,532 bytes).
inline constexpr const char *kSampleBanner = ":/skin/sample_banner.bmp";
