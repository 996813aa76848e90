#pragma once

#include "app/render/DrawLists.h"
#include "app/render/Gl.h"
#include "app/render/MeshGen.h"
#include "app/render/TextRaster.h"

#include "engine/ui/UI.h"

#include <glm/glm.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace app {

// Draws the current engine's scene with OpenGL ES 3.0: the world from the main camera, lit by
// the main light, one instanced draw per mesh kind and cut; then the screen-space UI on top,
// canvas by canvas. It knows engine types only, so it draws any scene.
class Renderer {
    // Only Create() makes one, fully set up.
    struct Key {
        explicit Key() = default;
    };

public:
    explicit Renderer(Key) {}

    struct Stats {
        int shapes = 0;      // drawn
        int silhouettes = 0; // drawn again in their tint where the world hides them
        int shadows = 0;     // blobs on the ground
        int outOfSight = 0;  // left out before drawing
        int drawCalls = 0;
        int uiQuads = 0;
        int labelQuads = 0; // texts and images standing in the world
        int cachedTexts = 0;
    };

    // Needs a current GLES 3.0 context. None, with the reason in `error`, when the shaders do not
    // build. Without the fonts in `fontDir` it still draws, minus the texts (fontError() says).
    static std::unique_ptr<Renderer> Create(const std::filesystem::path& fontDir,
                                            std::string& error);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The world and the UI into the bound framebuffer of `size` pixels.
    void DrawScene(const glm::ivec2& size);

    // Drawing over the scene, in pixels with the origin at the bottom left; queued until Flush().
    void DrawRect(const engine::UIRect& pixels, const glm::vec4& color, float cornerRadius = 0.0f);
    void DrawText(const std::string& text, int pixelSize, bool bold, const engine::UIRect& pixels,
                  engine::Text::Align align, const glm::vec4& color);
    void Flush();

    const Stats& stats() const { return stats_; }

    // World letters smaller than this on screen are left out.
    static constexpr float MinLabelPixels = 5.0f;
    // The size world letters that show `pixelsOnScreen` high are drawn at, or 0 for none.
    static int LabelPixelSize(float pixelsOnScreen);
    const std::string& fontError() const { return fontError_; }

private:
    struct MeshBuffers {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei indexCount = 0;
        bool twoSided = false;
    };
    struct TextKey {
        std::string text;
        int pixelSize;
        bool bold;
        bool operator==(const TextKey&) const = default;
    };
    struct TextKeyHash {
        size_t operator()(const TextKey& k) const;
    };
    struct TextTexture {
        GLuint texture = 0;
        int width = 0, height = 0;
        uint64_t lastUsed = 0;
    };
    // A corner of a quad on the screen (z unused) or in the world.
    struct UiVertex {
        float x, y, z, u, v;
        float r, g, b, a;
        float localX, localY, halfW, halfH;
        float radius, fillMethod, fillAmount, outline;
        float outlineR, outlineG, outlineB, outlineA;
    };
    // How a quad is shaded: texture corners (left, bottom, right, top), tint, and the rounded
    // corners and fill, in pixels on screen.
    struct QuadLook {
        glm::vec4 uv{0, 0, 1, 1};
        glm::vec4 color{1.0f};
        glm::vec2 half{0.0f};
        float radius = 0.0f, fill = 0.0f, fillAmount = 1.0f;
        float outline = 0.0f;
        glm::vec4 outlineColor{0.0f};
    };

    bool Init(const std::filesystem::path& fontDir, std::string& error);
    static void Upload(const MeshData& data, MeshBuffers& mb);
    void DrawWorld(const WorldView& view);
    void DrawLabels(const WorldView& view);
    void QueueLabelQuad(const WorldUiItem& item, const engine::UIRect& rect, GLuint texture,
                        const glm::vec4& uv, bool shaped);
    void DrawRun(const std::vector<ShapeInstance>& shapes, size_t first, size_t count, size_t base,
                 GLint twoSided);
    void QueueUi(const UiItem& item);
    void QueueQuad(const engine::UIRect& rect, GLuint texture, const glm::vec4& uv,
                   const glm::vec4& color, const UiItem* shape);
    // Queues a quad by its corners from the bottom left round; a change of texture or of pass
    // draws what was queued first.
    void PushQuad(const std::array<glm::vec3, 4>& corners, GLuint texture, const QuadLook& look,
                  bool inWorld);
    const TextTexture* Text(const std::string& line, int pixelSize, bool bold);
    void EvictTexts();

    // How a UI quad is shaded: plain colour, a text's letters, a rectangle with round corners, a
    // border or a fill from one side, or one that fills round from the top.
    enum class UiShading { Colour, Textured, Shaped, Radial };
    struct UiProgram {
        GLuint program = 0;
        GLint screen = -1, texture = -1, inWorld = -1, viewProjection = -1;
    };

    GLuint worldProgram_ = 0;
    std::array<UiProgram, 4> uiPrograms_{};
    GLint uViewProjection_ = -1, uToLight_ = -1, uLightColor_ = -1, uAmbient_ = -1;
    GLint uTwoSided_ = -1, uEye_ = -1;
    GLuint silhouetteProgram_ = 0;
    GLint sViewProjection_ = -1, sEye_ = -1, sPull_ = -1;
    // By mesh kind, then detail from fine to coarse.
    std::array<MeshBuffers, 6 * DetailCount> meshes_{};
    MeshBuffers shadowMesh_;
    GLuint instanceBuffer_ = 0;
    GLuint uiVao_ = 0, uiBuffer_ = 0, white_ = 0;
    std::vector<float> instanceData_;
    std::vector<UiVertex> uiVertices_;
    GLuint uiTexture_ = 0;
    bool uiInWorld_ = false;
    UiShading uiShading_ = UiShading::Colour;
    glm::mat4 labelViewProjection_{1.0f};
    glm::vec3 labelEye_{0.0f};
    glm::ivec2 size_{1, 1};

    std::unique_ptr<TextRaster> raster_;
    std::string fontError_;
    std::unordered_map<TextKey, TextTexture, TextKeyHash> texts_;
    uint64_t frame_ = 0;
    Stats stats_;
};

} // namespace app
