#pragma once

#include <string>

namespace testsupport {

// What the program prints from its start up to and including the mode question.
// `afterLine7` stands between banner lines 7 and 8, where the web page is opened.
inline std::string expectedStartUp(const std::string& timeStamp, const std::string& afterLine7) {
    return "Typorin V1.0\n"
           "\n"
           "程序运行时间 " +
           timeStamp +
           "\n"
           "欢迎使用Meiro开发的Typorin\n"
           "联系作者: 博客园 Meiro\n"
           "访问我的博客园可以给我留言。\n"
           "\n" +
           afterLine7 +
           "请复制或者输入 字体目录路径\n"
           "程序自动改名为中文名称或者英文名称，并生成字体的预览图\n"
           "\n"
           "\n"
           "是否开启检测粘贴板，请输入 yes 或者 y ,否则随便输入其它字符。\n";
}

inline const std::string kPrompt = "请输入 字体目录路径\n";

}  // namespace testsupport
