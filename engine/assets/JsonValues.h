#pragma once

#include "engine/assets/JsonReader.h"

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace engine {

// A vector of template values: an array of N numbers ("color" may leave out the alpha, which
// then keeps its fallback). A missing key gives the fallback; a malformed one throws.
template <int N>
glm::vec<N, float> ReadVecValue(const nlohmann::json& value, const char* key,
                                glm::vec<N, float> fallback, int fewest = N) {
    if (!value.is_array() || value.size() < static_cast<size_t>(fewest) ||
        value.size() > static_cast<size_t>(N))
        throw std::runtime_error(std::string("\"") + key + "\" needs " + std::to_string(N) +
                                 " numbers");
    glm::vec<N, float> out = fallback;
    for (size_t i = 0; i < value.size(); ++i) {
        // true and false are no numbers, though the JSON library reads them as 1 and 0
        if (!value[i].is_number())
            throw std::runtime_error(std::string("\"") + key + "\" needs " + std::to_string(N) +
                                     " numbers, found " + DescribeJsonValue(value[i]));
        out[static_cast<int>(i)] = value[i].get<float>();
    }
    return out;
}

template <int N>
glm::vec<N, float> ReadVec(const nlohmann::json& v, const char* key, glm::vec<N, float> fallback,
                           int fewest = N) {
    auto it = v.find(key);
    if (it == v.end())
        return fallback;
    return ReadVecValue<N>(*it, key, fallback, fewest);
}

inline glm::vec3 ReadVec3(const nlohmann::json& v, const char* key, glm::vec3 fallback) {
    return ReadVec<3>(v, key, fallback);
}

// A number of a component's values within the range that field has a meaning in (each Load
// gives its own, beside the field); a missing key gives the fallback. true and false are no
// numbers here, though the JSON library reads them as 1 and 0.
inline float ReadNumber(const nlohmann::json& v, const char* key, float fallback, float lowest,
                        float highest) {
    return JsonObjectReader(v, "", "a component's values").Float(key, fallback, lowest, highest);
}

// A whole number of a component's values within its field's range, as ReadNumber.
inline int ReadWhole(const nlohmann::json& v, const char* key, int fallback, int lowest,
                     int highest) {
    return JsonObjectReader(v, "", "a component's values").Int(key, fallback, lowest, highest);
}

// A vector as the dump writes it: an array of its numbers.
inline nlohmann::json Vec3Json(const glm::vec3& v) {
    return nlohmann::json::array({v.x, v.y, v.z});
}

inline glm::vec4 ReadColor(const nlohmann::json& v, const char* key, glm::vec4 fallback) {
    return ReadVec<4>(v, key, fallback, 3);
}
// The value of a "color" key itself (three numbers, or four with the alpha).
inline glm::vec4 ReadColorValue(const nlohmann::json& value, const char* key, glm::vec4 fallback) {
    return ReadVecValue<4>(value, key, fallback, 3);
}

} // namespace engine
