#include "batch/preview_text.h"

namespace batch {

std::array<std::string, 8> text = {
    "",
    "",
    "凉州词--王翰",
    "葡萄美酒夜光杯，",
    "欲饮琵琶马上催。",
    "醉卧沙场君莫笑，",
    "古来征战几人回。",
    "Design By Vellumox 2021",
};

std::array<double, 9> textsize = {100, 60, 80, 60, 60, 60, 60, 60, 60};

}  // namespace batch
