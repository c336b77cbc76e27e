#pragma once

// Why a file is not a torrent, as both programs tell the user: one table, a Chinese text for the
// desktop's message boxes and an English one for the command line.

#include "torrent/bencode_file.h"

#include <string>

// "文件不存在或无法读取", "文件为空", "文件过大", "不是BT种子格式", "文件不完整", "缺少种子信息（info）",
// "值的数量过多", "内存不足", "种子信息无效（<key>）".
std::string loadReasonText(LoadError error);
// A few words of English ("cannot open: No such file or directory", "no info dictionary",
// "invalid torrent: <key>").
std::string describeLoadStatus(const LoadStatus& status);
inline std::string describeLoadStatus(const Failure<LoadError>& failed) {
    return describeLoadStatus(LoadStatus{failed.code, failed.systemError});
}
