/*
 * Maps each LoadError to two texts through one constant table searched in order: loadReasonText
 * gives the `chinese` text, and describeLoadStatus gives the `english` one, adding the system's
 * message for cannotOpen. An error with no row in the table gives an empty text from the first and
 * "ok" from the second.
 */
#include "torrent/load_reason.h"

#include <cstring>

namespace {

// One table row holds the error it covers and its two texts; the texts are string literals, so
// pointers to them stay valid for the whole run.
struct Reason {
    LoadError error;
    const char* chinese;
    const char* english;
};

constexpr Reason kReasons[] = {
    {LoadError::cannotOpen, "文件不存在或无法读取", "cannot open"},
    {LoadError::notAFile, "文件不存在或无法读取", "not a file"},
    {LoadError::notRegular, "不是普通文件", "not a regular file"},
    {LoadError::empty, "文件为空", "empty file"},
    {LoadError::tooLarge, "文件过大", "too large (over 64 MiB)"},
    {LoadError::notBencoded, "不是BT种子格式", "not bencoded"},
    {LoadError::notDictionary, "不是BT种子格式", "not a dictionary"},
    {LoadError::truncated, "文件不完整", "truncated"},
    {LoadError::noInfo, "缺少种子信息（info）", "no info dictionary"},
    {LoadError::tooManyValues, "值的数量过多", "too many values"},
    {LoadError::outOfMemory, "内存不足", "out of memory"},
    {LoadError::invalidPieceLength, "种子信息无效（piece length）", "invalid torrent: piece length"},
    {LoadError::invalidPieces, "种子信息无效（pieces）", "invalid torrent: pieces"},
    {LoadError::invalidLength, "种子信息无效（length）", "invalid torrent: length"},
    {LoadError::invalidFiles, "种子信息无效（files）", "invalid torrent: files"},
    {LoadError::invalidPath, "种子信息无效（path）", "invalid torrent: path"},
    {LoadError::invalidSymlinkPath, "种子信息无效（symlink path）", "invalid torrent: symlink path"},
    {LoadError::invalidFileTree, "种子信息无效（file tree）", "invalid torrent: file tree"},
    {LoadError::invalidPiecesRoot, "种子信息无效（pieces root）", "invalid torrent: pieces root"},
};

// Searches in order and takes the first match; nullptr means the error has no row, and each caller
// turns that into its own no-reason result.
const Reason* reasonOf(LoadError error) {
    for (const Reason& reason : kReasons)
        if (reason.error == error) return &reason;
    return nullptr;
}

}  // namespace

std::string loadReasonText(LoadError error) {
    const Reason* reason = reasonOf(error);
    return reason ? reason->chinese : "";
}

std::string describeLoadStatus(const LoadStatus& status) {
    const Reason* reason = reasonOf(status.error);
    if (!reason) return "ok";
    std::string text = reason->english;
    // Only cannotOpen carries systemError, so its text reads "cannot open: " followed by
    // strerror's message for that number.
    if (status.error == LoadError::cannotOpen) text += std::string(": ") + std::strerror(status.systemError);
    return text;
}
