#pragma once
// The window pictures, compiled into the korvana_artwork static library.
// Call InitArtwork() once after the QApplication exists and before the first
// picture is loaded: a resource inside a static library is not registered on
// its own.
//
// This header is the one list of the pictures. The generator draws each of
// them under its name and size, the build reads the file names from the
// ":/skin/..." texts below (app/artwork/CMakeLists.txt), and every window
// loads them through these constants.

void InitArtwork();

// One picture: its resource path and its designed size.
struct TPicture {
    const char *Resource;
    int Width;
    int Height;
};

// Main window skin (24-bit RGB).
inline constexpr TPicture Background{":/skin/background.png", 632, 446};
inline constexpr TPicture File1{":/skin/file_1.png", 100, 44};    // highlighted
inline constexpr TPicture File2{":/skin/file_2.png", 100, 44};    // pressed
inline constexpr TPicture Start1{":/skin/start_1.png", 138, 40};  // highlighted
inline constexpr TPicture Start2{":/skin/start_2.png", 138, 40};  // pressed
inline constexpr TPicture Exit1{":/skin/exit_1.png", 113, 45};    // highlighted
inline constexpr TPicture Exit2{":/skin/exit_2.png", 113, 45};    // pressed
inline constexpr TPicture Info1{":/skin/info_1.png", 44, 58};     // highlighted
inline constexpr TPicture Info2{":/skin/info_2.png", 44, 58};     // pressed
inline constexpr TPicture Info3{":/skin/info_3.png", 44, 58};     // passive
inline constexpr TPicture BannerColor{":/skin/banner_color.png", 400, 150};
inline constexpr TPicture BannerBW{":/skin/banner_bw.png", 400, 150};  // grey twin
inline constexpr TPicture GirlColor{":/skin/girl_color.png", 69, 171};
inline constexpr TPicture GirlBW{":/skin/girl_bw.png", 69, 171};  // grey twin

// Icons (with alpha).
inline constexpr TPicture Icon{":/skin/icon.png", 32, 32};  // window icon
inline constexpr TPicture SendIcon{":/skin/send_icon.png", 30, 30};
inline constexpr TPicture ReceiveIcon{":/skin/receive_icon.png", 30, 30};

// Banner of the demo update package: a complete 8-bit BMP file, 400 x 150,
// small enough for a package's banner region (at most 65,532 bytes).
inline constexpr TPicture SampleBanner{":/skin/sample_banner.bmp", 400, 150};

inline constexpr TPicture AllPictures[] = {
    Background, File1,       File2,    Start1,    Start2, Exit1, Exit2,    Info1,       Info2,
    Info3,      BannerColor, BannerBW, GirlColor, GirlBW, Icon,  SendIcon, ReceiveIcon, SampleBanner,
};
