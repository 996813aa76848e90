#include "app/render/Renderer.h"

#include "app/render/MeshGen.h"
#include "app/render/RenderMath.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

namespace app {

namespace {

// Lighting is worked out per corner: a directional light and ambient give the same result on a
// flat face, and it leaves a software rasteriser one colour to blend across each triangle and
// nothing to work out per pixel. A shape seen from both sides (a plane) picks its lit side per
// corner too, by where the eye stands: every corner of a flat face agrees.
// A mesh's corners and, per shape, its placement and look (see AppendInstance).
const char* kShapeInputs = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aModel0;
layout(location = 3) in vec4 aModel1;
layout(location = 4) in vec4 aModel2;
layout(location = 5) in vec4 aModel3;
layout(location = 6) in vec3 aTurn0;
layout(location = 7) in vec3 aTurn1;
layout(location = 8) in vec3 aTurn2;
layout(location = 9) in vec4 aColor;
layout(location = 10) in float aUnlit;
layout(location = 11) in float aFade;
)";

const char* kWorldVertex = R"(uniform mat4 uViewProjection;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEye;
uniform bool uTwoSided;
out vec4 vColor;
void main() {
    vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
    gl_Position = uViewProjection * world;
    if (aUnlit > 0.5) {
        vColor = vec4(aColor.rgb, aColor.a * aFade);
        return;
    }
    vec3 n = mat3(aTurn0, aTurn1, aTurn2) * aNormal;
    float len = length(n);
    n = len > 1e-20 ? n / len : vec3(0.0, 1.0, 0.0);
    if (uTwoSided && dot(n, uEye - world.xyz) < 0.0)
        n = -n;
    float facing = max(dot(n, uToLight), 0.0);
    vColor = clamp(vec4(aColor.rgb * (uAmbient + uLightColor * facing), aColor.a * aFade), 0.0, 1.0);
}
)";

// A silhouette: the shape flat in its tint, moved towards the eye along its line of sight, which
// moves nothing on the screen, only how near it counts (see SilhouetteSlack). A program of its
// own, so that the world's is not touched by it.
const char* kSilhouetteVertex = R"(uniform mat4 uViewProjection;
uniform vec3 uEye;
uniform float uPull;
out vec4 vColor;
void main() {
    vec4 world = mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0);
    world.xyz += normalize(uEye - world.xyz) * uPull;
    gl_Position = uViewProjection * world;
    vColor = aColor;
}
)";

const char* kWorldFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// A UI quad: a text's letters (texture times colour), or a rectangle of colour with optional round
// corners (a signed distance to the rounded rectangle, anti-aliased over one pixel), a border
// inside its edge in a colour of its own, and a fill that hides part of it: from the left, from
// the bottom, or clockwise from the top. A quad
// on the screen is placed in pixels; one standing in the world (a label) is placed in the world and
// seen by the camera. Clear parts are dropped, so that a label hides nothing behind its letters.
const char* kUiVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in vec4 aFill;
layout(location = 5) in vec4 aOutline;
uniform bool uInWorld;
uniform mat4 uViewProjection;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out vec4 vFill;
out vec4 vOutline;
void main() {
    gl_Position = uInWorld ? uViewProjection * vec4(aPosition, 1.0)
                           : vec4(aPosition.xy / uScreen * 2.0 - 1.0, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    vFill = aFill;
    vOutline = aOutline;
}
)";

// Built once per kind of quad (see UiShading), each doing only its own share of the work: a
// software rasteriser runs every line of a shader for every pixel, whichever way its branches go.
const char* kUiFragment = R"(
precision highp float;
uniform sampler2D uTexture;
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in vec4 vFill;
in vec4 vOutline;
out vec4 fragColor;
void main() {
#if defined(TEXTURED)
    vec4 c = texture(uTexture, vUv) * vColor;
    if (c.a < 0.004) discard;
    fragColor = c;
#elif defined(SHAPED)
    vec2 local = vShape.xy;
    vec2 halfSize = vShape.zw;
    float coverage = 1.0;
    float radius = vFill.x;
    float outline = vFill.w;
    float d = 0.0;
    if (radius > 0.0 || outline > 0.0) {
        vec2 q = abs(local) - halfSize + radius;
        d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
        if (radius > 0.0)
            coverage = clamp(0.5 - d, 0.0, 1.0);
    }
    int method = int(vFill.y + 0.5);
    float amount = vFill.z;
    if (method == 1) {
        if (local.x + halfSize.x > amount * 2.0 * halfSize.x) discard;
    } else if (method == 2) {
        if (local.y + halfSize.y > amount * 2.0 * halfSize.y) discard;
#if defined(RADIAL)
    } else if (method == 3) {
        float angle = atan(local.x, local.y);
        if (angle < 0.0) angle += 6.2831853;
        if (angle > amount * 6.2831853) discard;
#endif
    }
    vec4 c = vColor;
    if (outline > 0.0)
        c = mix(vOutline, c, clamp(0.5 - d - outline, 0.0, 1.0));
    if (c.a * coverage < 0.004) discard;
    fragColor = vec4(c.rgb, c.a * coverage);
#else
    if (vColor.a < 0.004) discard;
    fragColor = vColor;
#endif
}
)";

constexpr GLuint kInstanceFloats = 30; // model 16, normal turn 9, colour 4, unlit 1
constexpr GLsizei kInstanceStride = kInstanceFloats * sizeof(float);

// Texts not drawn for this many frames give their texture back.
constexpr uint64_t kTextIdleFrames = 300;
constexpr size_t kTextCacheSoftLimit = 512;

using Mesh = engine::MeshRenderer::Mesh;

void AppendInstance(const ShapeInstance& s, std::vector<float>& out) {
    const float* m = glm::value_ptr(s.model);
    out.insert(out.end(), m, m + 16);
    const glm::mat3 turn = NormalMatrix(s.model);
    const float* t = glm::value_ptr(turn);
    out.insert(out.end(), t, t + 9);
    out.insert(out.end(), {s.color.r, s.color.g, s.color.b, s.color.a, s.unlit ? 1.0f : 0.0f});
}

// A vertex attribute of `n` floats at `offset` into vertices `stride` bytes apart.
void FloatAttribute(GLuint loc, GLint n, size_t stride, size_t offset) {
    glEnableVertexAttribArray(loc);
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(offset));
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

} // namespace

size_t Renderer::TextKeyHash::operator()(const TextKey& k) const {
    const size_t h = std::hash<std::string>{}(k.text);
    return h ^ (std::hash<int>{}(k.pixelSize * 2 + (k.bold ? 1 : 0)) + 0x9e3779b97f4a7c15ULL +
                (h << 6) + (h >> 2));
}

std::unique_ptr<Renderer> Renderer::Create(const std::filesystem::path& fontDir,
                                           std::string& error) {
    auto r = std::make_unique<Renderer>(Key{});
    if (!r->Init(fontDir, error))
        return nullptr;
    return r;
}

bool Renderer::Init(const std::filesystem::path& fontDir, std::string& error) {
    worldProgram_ =
        BuildProgram((std::string(kShapeInputs) + kWorldVertex).c_str(), kWorldFragment, error);
    if (!worldProgram_)
        return false;
    silhouetteProgram_ = BuildProgram((std::string(kShapeInputs) + kSilhouetteVertex).c_str(),
                                      kWorldFragment, error);
    if (!silhouetteProgram_)
        return false;
    sViewProjection_ = glGetUniformLocation(silhouetteProgram_, "uViewProjection");
    sEye_ = glGetUniformLocation(silhouetteProgram_, "uEye");
    sPull_ = glGetUniformLocation(silhouetteProgram_, "uPull");
    for (size_t kind = 0; kind < uiPrograms_.size(); ++kind) {
        static constexpr const char* kDefines[] = {"", "#define TEXTURED\n", "#define SHAPED\n",
                                                   "#define SHAPED\n#define RADIAL\n"};
        const std::string head = std::string("#version 300 es\n") + kDefines[kind];
        UiProgram& p = uiPrograms_[kind];
        p.program = BuildProgram((head + kUiVertex).c_str(), (head + kUiFragment).c_str(), error);
        if (!p.program)
            return false;
        p.screen = glGetUniformLocation(p.program, "uScreen");
        p.texture = glGetUniformLocation(p.program, "uTexture");
        p.inWorld = glGetUniformLocation(p.program, "uInWorld");
        p.viewProjection = glGetUniformLocation(p.program, "uViewProjection");
    }
    uViewProjection_ = glGetUniformLocation(worldProgram_, "uViewProjection");
    uToLight_ = glGetUniformLocation(worldProgram_, "uToLight");
    uLightColor_ = glGetUniformLocation(worldProgram_, "uLightColor");
    uAmbient_ = glGetUniformLocation(worldProgram_, "uAmbient");
    uTwoSided_ = glGetUniformLocation(worldProgram_, "uTwoSided");
    uEye_ = glGetUniformLocation(worldProgram_, "uEye");

    glGenBuffers(1, &instanceBuffer_);
    for (size_t slot = 0; slot < meshes_.size(); ++slot)
        Upload(GenerateMesh(static_cast<Mesh>(slot / DetailCount),
                            static_cast<Detail>(slot % DetailCount)),
               meshes_[slot]);
    Upload(GenerateSoftDisc(), shadowMesh_);

    glGenVertexArrays(1, &uiVao_);
    glBindVertexArray(uiVao_);
    glGenBuffers(1, &uiBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
    const auto attrib = [](GLuint loc, GLint n, size_t offset) {
        FloatAttribute(loc, n, sizeof(UiVertex), offset);
    };
    attrib(0, 3, offsetof(UiVertex, x));
    attrib(1, 2, offsetof(UiVertex, u));
    attrib(2, 4, offsetof(UiVertex, r));
    attrib(3, 4, offsetof(UiVertex, localX));
    attrib(4, 4, offsetof(UiVertex, radius));
    attrib(5, 4, offsetof(UiVertex, outlineR));
    glBindVertexArray(0);

    const unsigned char white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    raster_ = std::make_unique<TextRaster>(fontDir);
    if (!raster_->ok())
        fontError_ = raster_->error();
    return true;
}

void Renderer::Upload(const MeshData& data, MeshBuffers& mb) {
    mb.indexCount = static_cast<GLsizei>(data.indices.size());
    mb.twoSided = data.twoSided;
    glGenVertexArrays(1, &mb.vao);
    glBindVertexArray(mb.vao);
    glGenBuffers(1, &mb.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, mb.vertices);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    const auto attrib = [](GLuint loc, GLint n, size_t offset) {
        FloatAttribute(loc, n, sizeof(MeshVertex), offset);
    };
    attrib(0, 3, offsetof(MeshVertex, position));
    attrib(1, 3, offsetof(MeshVertex, normal));
    attrib(11, 1, offsetof(MeshVertex, fade));
    glGenBuffers(1, &mb.indices);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mb.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    // The placement, colour and look come per shape from the instance buffer.
    for (GLuint loc = 2; loc <= 10; ++loc) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
}

Renderer::~Renderer() {
    for (auto& [key, entry] : texts_)
        if (entry.texture)
            glDeleteTextures(1, &entry.texture);
    const auto release = [](MeshBuffers& mb) {
        glDeleteBuffers(1, &mb.vertices);
        glDeleteBuffers(1, &mb.indices);
        glDeleteVertexArrays(1, &mb.vao);
    };
    for (MeshBuffers& mb : meshes_)
        release(mb);
    release(shadowMesh_);
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteBuffers(1, &uiBuffer_);
    glDeleteVertexArrays(1, &uiVao_);
    glDeleteTextures(1, &white_);
    glDeleteProgram(worldProgram_);
    glDeleteProgram(silhouetteProgram_);
    for (const UiProgram& p : uiPrograms_)
        glDeleteProgram(p.program);
}

void Renderer::DrawScene(const glm::ivec2& size) {
    ++frame_;
    stats_ = {};
    size_ = glm::max(size, 1);
    glViewport(0, 0, size_.x, size_.y);
    glDisable(GL_SCISSOR_TEST);

    const WorldView view = CollectWorld(size_);
    glClearColor(view.background.r, view.background.g, view.background.b, 1.0f);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearStencil(0);
    // Depth and stencil share their buffer: cleared together, in one go.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (view.hasCamera) {
        DrawWorld(view);
        DrawLabels(view);
    }

    for (const UiItem& item : CollectUi())
        QueueUi(item);
    Flush();
    EvictTexts();
    stats_.cachedTexts = static_cast<int>(texts_.size());
}

void Renderer::DrawWorld(const WorldView& view) {
    stats_.shapes =
        static_cast<int>(view.opaque.size() + view.seenThrough.size() + view.transparent.size());
    stats_.silhouettes = static_cast<int>(view.silhouettes.size());
    stats_.shadows = static_cast<int>(view.shadows.size());
    stats_.outOfSight = view.outOfSight;
    if (stats_.shapes + stats_.shadows == 0)
        return;
    // In the order they are drawn, each list's first instance at its base.
    const std::array<const std::vector<ShapeInstance>*, 5> lists = {
        &view.opaque, &view.silhouettes, &view.seenThrough, &view.shadows, &view.transparent};
    std::array<size_t, 5> base{};
    instanceData_.clear();
    instanceData_.reserve(static_cast<size_t>(stats_.shapes + stats_.silhouettes + stats_.shadows) *
                          kInstanceFloats);
    for (size_t i = 0; i < lists.size(); ++i) {
        base[i] = instanceData_.size() / kInstanceFloats;
        for (const ShapeInstance& s : *lists[i])
            AppendInstance(s, instanceData_);
    }
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)),
                 instanceData_.data(), GL_STREAM_DRAW);

    glUseProgram(worldProgram_);
    glUniformMatrix4fv(uViewProjection_, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    glUniform3fv(uToLight_, 1, glm::value_ptr(view.toLight));
    glUniform3fv(uLightColor_, 1, glm::value_ptr(view.lightColor));
    glUniform3fv(uAmbient_, 1, glm::value_ptr(view.ambient));
    glUniform3fv(uEye_, 1, glm::value_ptr(view.eye));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);

    // `twoSided`: where the program in use takes whether a mesh is seen from both sides.
    const auto runs = [&](const std::vector<ShapeInstance>& shapes, size_t base, GLint twoSided) {
        for (size_t first = 0; first < shapes.size();) {
            size_t end = first + 1;
            while (end < shapes.size() && shapes[end].mesh == shapes[first].mesh &&
                   shapes[end].detail == shapes[first].detail &&
                   shapes[end].mirrored == shapes[first].mirrored)
                ++end;
            DrawRun(shapes, first, end - first, base, twoSided);
            first = end;
        }
    };
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    runs(view.opaque, base[0], uTwoSided_);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!view.silhouettes.empty()) {
        // The world stands, without what must stay in sight: their tint goes where the world is
        // nearer than they are, each pixel once however many of their parts lie behind it (the
        // stencil marks it), and hides nothing. Then they are drawn as themselves over the rest.
        glDepthFunc(GL_GREATER);
        glDepthMask(GL_FALSE);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glUseProgram(silhouetteProgram_);
        glUniformMatrix4fv(sViewProjection_, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
        glUniform3fv(sEye_, 1, glm::value_ptr(view.eye));
        glUniform1f(sPull_, SilhouetteSlack);
        runs(view.silhouettes, base[1], -1);
        glUseProgram(worldProgram_);
        glDisable(GL_STENCIL_TEST);
        glDepthFunc(GL_LESS);
    }
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    runs(view.seenThrough, base[2], uTwoSided_);
    // Shadows and see-through shapes blend over what stands behind them and hide nothing
    // themselves; shadows lie on the ground, under everything else that blends.
    glEnable(GL_BLEND);
    glDepthMask(GL_FALSE);
    runs(view.shadows, base[3], uTwoSided_);
    runs(view.transparent, base[4], uTwoSided_);
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

void Renderer::DrawLabels(const WorldView& view) {
    if (view.labels.empty())
        return;
    labelViewProjection_ = view.viewProjection;
    labelEye_ = view.eye;
    for (const WorldUiItem& item : view.labels) {
        if (item.kind == WorldUiItem::Kind::Rect) {
            QueueLabelQuad(item, item.rect, white_, {0, 0, 1, 1}, true);
            continue;
        }
        if (!raster_ || !raster_->ok())
            continue;
        const int pixelSize = LabelPixelSize(item.emHeight * item.pixelsPerUnit);
        if (pixelSize < 1)
            continue;
        const float unitsPerPixel = item.emHeight / static_cast<float>(pixelSize);
        const std::vector<std::string> lines = SplitLines(item.text);
        const float lineHeight =
            static_cast<float>(raster_->LineSkip(pixelSize, item.bold)) * unitsPerPixel;
        const glm::vec2 centre = 0.5f * (item.rect.min + item.rect.max);
        const float top = centre.y + 0.5f * lineHeight * static_cast<float>(lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            const TextTexture* t = Text(lines[i], pixelSize, item.bold);
            if (!t)
                continue;
            const float lineTop = top - lineHeight * static_cast<float>(i);
            const float w = static_cast<float>(t->width) * unitsPerPixel;
            const float h = static_cast<float>(t->height) * unitsPerPixel;
            const float x = item.align == engine::Text::Align::Left    ? item.rect.min.x
                            : item.align == engine::Text::Align::Right ? item.rect.max.x - w
                                                                       : centre.x - 0.5f * w;
            QueueLabelQuad(item, {{x, lineTop - h}, {x + w, lineTop}}, t->texture, {0, 1, 1, 0},
                           false);
        }
    }
    Flush();
}

int Renderer::LabelPixelSize(float pixelsOnScreen) {
    // Letters a few pixels high are a smudge nobody reads; drawing them costs a texture each.
    if (pixelsOnScreen < MinLabelPixels)
        return 0;
    // A handful of sizes, each a little larger than asked and scaled down on the way: a label
    // the camera drifts towards keeps its texture instead of drawing a new one every frame.
    for (const int size : {8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128})
        if (static_cast<float>(size) >= pixelsOnScreen)
            return size;
    return 160;
}

void Renderer::QueueLabelQuad(const WorldUiItem& item, const engine::UIRect& rect, GLuint texture,
                              const glm::vec4& uv, bool shaped) {
    // The rounded corners and the fill are worked out in screen pixels, so that an edge blends
    // over one pixel however near the label is.
    const float ppu = item.pixelsPerUnit;
    // Pulled a little towards the eye along its line of sight, which moves nothing on screen:
    // an image wins over the floor it lies on, and letters over the image behind them, however
    // their triangles fall.
    const float pull = shaped ? 0.001f : 0.002f;
    const auto at = [&](float x, float y) {
        const glm::vec3 p(item.frame * glm::vec4(x, y, 0.0f, 1.0f));
        return p + (labelEye_ - p) * pull;
    };
    QuadLook look;
    look.uv = uv;
    look.color = item.color;
    look.half = 0.5f * (rect.max - rect.min) * ppu;
    if (shaped) {
        look.radius = std::min(item.cornerRadius * ppu, std::min(look.half.x, look.half.y));
        look.outline = item.outlineWidth * ppu;
        look.outlineColor = item.outlineColor;
        look.fill = static_cast<float>(item.fill);
        look.fillAmount = item.fillAmount;
    }
    PushQuad({at(rect.min.x, rect.min.y), at(rect.max.x, rect.min.y), at(rect.max.x, rect.max.y),
              at(rect.min.x, rect.max.y)},
             texture, look, true);
    ++stats_.labelQuads;
}

void Renderer::DrawRun(const std::vector<ShapeInstance>& shapes, size_t first, size_t count,
                       size_t base, GLint twoSided) {
    const ShapeInstance& s = shapes[first];
    const MeshBuffers& mb =
        s.shadow
            ? shadowMesh_
            : meshes_[static_cast<size_t>(s.mesh) * DetailCount + static_cast<size_t>(s.detail)];
    glBindVertexArray(mb.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const size_t offset = (base + first) * static_cast<size_t>(kInstanceStride);
    const auto point = [&](GLuint loc, GLint n, size_t floats) {
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, kInstanceStride,
                              reinterpret_cast<const void*>(offset + floats * sizeof(float)));
    };
    for (GLuint c = 0; c < 4; ++c)
        point(2 + c, 4, c * 4);
    for (GLuint c = 0; c < 3; ++c)
        point(6 + c, 3, 16 + c * 3);
    point(9, 4, 25);
    point(10, 1, 29);
    // Outward faces turn clockwise once the world is mirrored into GL's frame; a mirrored shape
    // turns them back.
    glFrontFace(s.mirrored ? GL_CCW : GL_CW);
    if (mb.twoSided)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    if (twoSided >= 0)
        glUniform1i(twoSided, mb.twoSided ? 1 : 0);
    glCullFace(GL_BACK);
    glDrawElementsInstanced(GL_TRIANGLES, mb.indexCount, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(count));
    ++stats_.drawCalls;
}

void Renderer::DrawRect(const engine::UIRect& pixels, const glm::vec4& color, float cornerRadius) {
    UiItem item;
    item.rect = pixels;
    item.color = color;
    item.cornerRadius = cornerRadius;
    QueueUi(item);
}

void Renderer::DrawText(const std::string& text, int pixelSize, bool bold,
                        const engine::UIRect& pixels, engine::Text::Align align,
                        const glm::vec4& color) {
    UiItem item;
    item.kind = UiItem::Kind::Text;
    item.rect = pixels;
    item.color = color;
    item.text = text;
    item.pixelSize = pixelSize;
    item.bold = bold;
    item.align = align;
    QueueUi(item);
}

void Renderer::QueueUi(const UiItem& item) {
    if (item.kind == UiItem::Kind::Rect) {
        QueueQuad(item.rect, white_, {0, 0, 1, 1}, item.color, &item);
        return;
    }
    if (!raster_ || !raster_->ok() || item.pixelSize < 1)
        return;
    const std::vector<std::string> lines = SplitLines(item.text);
    const float lineHeight =
        static_cast<float>(raster_->LineSkip(item.pixelSize, item.bold)) * item.scale.y;
    const glm::vec2 centre = 0.5f * (item.rect.min + item.rect.max);
    // The block of lines sits in the middle of the rectangle, on whole pixels when not stretched.
    const bool snap = item.scale == glm::vec2(1.0f);
    float top = centre.y + 0.5f * lineHeight * static_cast<float>(lines.size());
    if (snap)
        top = std::round(top);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextTexture* t = Text(lines[i], item.pixelSize, item.bold);
        const float lineTop = top - lineHeight * static_cast<float>(i);
        if (!t)
            continue;
        const float w = static_cast<float>(t->width) * item.scale.x;
        const float h = static_cast<float>(t->height) * item.scale.y;
        float x = item.align == engine::Text::Align::Left    ? item.rect.min.x
                  : item.align == engine::Text::Align::Right ? item.rect.max.x - w
                                                             : centre.x - 0.5f * w;
        if (snap)
            x = std::round(x);
        // Texture rows run from the top of the line down.
        QueueQuad({{x, lineTop - h}, {x + w, lineTop}}, t->texture, {0, 1, 1, 0}, item.color,
                  nullptr);
    }
}

void Renderer::QueueQuad(const engine::UIRect& rect, GLuint texture, const glm::vec4& uv,
                         const glm::vec4& color, const UiItem* shape) {
    QuadLook look;
    look.uv = uv;
    look.color = color;
    look.half = 0.5f * (rect.max - rect.min);
    if (shape) {
        look.radius = std::min(shape->cornerRadius, std::min(look.half.x, look.half.y));
        look.outline = shape->outlineWidth;
        look.outlineColor = shape->outlineColor;
        look.fill = static_cast<float>(shape->fill);
        look.fillAmount = shape->fillAmount;
    }
    PushQuad({glm::vec3(rect.min, 0.0f), glm::vec3(rect.max.x, rect.min.y, 0.0f),
              glm::vec3(rect.max, 0.0f), glm::vec3(rect.min.x, rect.max.y, 0.0f)},
             texture, look, false);
    ++stats_.uiQuads;
}

void Renderer::PushQuad(const std::array<glm::vec3, 4>& corners, GLuint texture,
                        const QuadLook& look, bool inWorld) {
    UiShading shading = UiShading::Colour;
    if (texture != white_)
        shading = UiShading::Textured;
    else if (look.fill == static_cast<float>(engine::Image::FillMethod::Radial360))
        shading = UiShading::Radial;
    else if (look.radius > 0.0f || look.outline > 0.0f || look.fill != 0.0f)
        shading = UiShading::Shaped;
    if ((texture != uiTexture_ || inWorld != uiInWorld_ || shading != uiShading_) &&
        !uiVertices_.empty())
        Flush();
    uiTexture_ = texture;
    uiInWorld_ = inWorld;
    uiShading_ = shading;
    // Corners from the bottom left round; uv holds left, bottom, right, top.
    const glm::vec2 sign[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const glm::vec2 tex[4] = {{look.uv.x, look.uv.y},
                              {look.uv.z, look.uv.y},
                              {look.uv.z, look.uv.w},
                              {look.uv.x, look.uv.w}};
    const glm::vec4& c = look.color;
    for (const int i : {0, 1, 2, 0, 2, 3}) {
        const glm::vec3& p = corners[static_cast<size_t>(i)];
        const glm::vec2 local = sign[i] * look.half;
        const glm::vec4& o = look.outlineColor;
        uiVertices_.push_back(
            {p.x,         p.y,         p.z,       tex[i].x,        tex[i].y,     c.r,
             c.g,         c.b,         c.a,       local.x,         local.y,      look.half.x,
             look.half.y, look.radius, look.fill, look.fillAmount, look.outline, o.r,
             o.g,         o.b,         o.a});
    }
}

void Renderer::Flush() {
    if (uiVertices_.empty())
        return;
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    const UiProgram& program = uiPrograms_[static_cast<size_t>(uiShading_)];
    glUseProgram(program.program);
    glUniform1i(program.inWorld, uiInWorld_ ? 1 : 0);
    glUniform1i(program.texture, 0);
    if (uiInWorld_) {
        // Labels hide what they cover, as anything else in the world does, and blend at their
        // edges.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glUniformMatrix4fv(program.viewProjection, 1, GL_FALSE,
                           glm::value_ptr(labelViewProjection_));
    } else {
        glDisable(GL_DEPTH_TEST);
        glUniform2f(program.screen, static_cast<float>(size_.x), static_cast<float>(size_.y));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, uiTexture_);
    glBindVertexArray(uiVao_);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices_.size() * sizeof(UiVertex)),
                 uiVertices_.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(uiVertices_.size()));
    glBindVertexArray(0);
    glDepthFunc(GL_LESS);
    uiVertices_.clear();
    ++stats_.drawCalls;
}

const Renderer::TextTexture* Renderer::Text(const std::string& line, int pixelSize, bool bold) {
    TextKey key{line, pixelSize, bold};
    auto it = texts_.find(key);
    if (it == texts_.end()) {
        TextTexture entry;
        const RgbaImage image = raster_->Render(line, pixelSize, bold);
        if (!image.empty()) {
            glGenTextures(1, &entry.texture);
            glBindTexture(GL_TEXTURE_2D, entry.texture);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, image.pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            entry.width = image.width;
            entry.height = image.height;
        }
        // A line the font cannot draw is remembered too, so it is not tried every frame.
        it = texts_.emplace(std::move(key), entry).first;
    }
    it->second.lastUsed = frame_;
    return it->second.texture ? &it->second : nullptr;
}

void Renderer::EvictTexts() {
    // Counters change all the time; a text not shown for a while makes room, and a flood of
    // new ones keeps only what this frame showed.
    const bool flooded = texts_.size() > kTextCacheSoftLimit;
    for (auto it = texts_.begin(); it != texts_.end();) {
        const uint64_t idle = frame_ - it->second.lastUsed;
        if (idle > kTextIdleFrames || (flooded && idle > 0)) {
            if (it->second.texture)
                glDeleteTextures(1, &it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace app
