// The JSON reader that keeps every scalar's text: any bytes, every depth of recording.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/json_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<sw::JsonValue> values;
    for (int depth : {1, sw::kJsonDeepest}) {
        values.clear();
        if (!sw::readJsonText(text, values, depth)) {
            // Every recorded value lies inside the text and inside the list.
            for (std::size_t i = 0; i < values.size(); ++i) {
                const sw::JsonValue& value = values[i];
                if (value.begin > value.end || value.end > text.size() ||
                    i + value.span > values.size()) {
                    __builtin_trap();
                }
                (void)sw::jsonSource(text, value);
            }
        }
    }
    return 0;
}
