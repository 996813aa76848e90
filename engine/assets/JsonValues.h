#pragma once

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace engine {

// A vector of template values: an array of N numbers ("color" may leave out the alpha, which
// then keeps its fallback). A missing key gives the fallback; a malformed one throws.
template <int N>
glm::vec<N, float> ReadVec(const nlohmann::json& v, const char* key, glm::vec<N, float> fallback,
                           int fewest = N) {
    auto it = v.find(key);
    if (it == v.end())
        return fallback;
    if (!it->is_array() || it->size() < static_cast<size_t>(fewest) ||
        it->size() > static_cast<size_t>(N))
        throw std::runtime_error(std::string("\"") + key + "\" needs " + std::to_string(N) +
                                 " numbers");
    glm::vec<N, float> out = fallback;
    for (size_t i = 0; i < it->size(); ++i)
        out[static_cast<int>(i)] = it->at(i).get<float>();
    return out;
}

inline glm::vec3 ReadVec3(const nlohmann::json& v, const char* key, glm::vec3 fallback) {
    return ReadVec<3>(v, key, fallback);
}

inline glm::vec4 ReadColor(const nlohmann::json& v, const char* key, glm::vec4 fallback) {
    return ReadVec<4>(v, key, fallback, 3);
}

} // namespace engine
