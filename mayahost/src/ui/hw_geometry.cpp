// Viewport 2.0 geometry classes of the stand-in: buffers, descriptors, render items, shaders, renderer.
#include <maya/MHWGeometry.h>
#include <maya/MShaderManager.h>
#include <maya/MViewport2Renderer.h>

#include <cstring>

namespace MHWRender {

// ---------------------------------------------------------------- MGeometry

MGeometry::MGeometry() = default;
MGeometry::~MGeometry() = default;

// Releases every buffer the geometry holds; pointers handed out by the create methods must not be
// used after this.
void MGeometry::clear() {
    vertexBuffers_.clear();
    indexBuffers_.clear();
}

// Returns null when a buffer with the same semantic and name already exists, so each stream is
// created once. Otherwise the geometry keeps the new buffer and returns a pointer to it.
MVertexBuffer* MGeometry::createVertexBuffer(const MVertexBufferDescriptor& descriptor) {
    for (const auto& b : vertexBuffers_) // one buffer per stream
        if (b->descriptor().semantic() == descriptor.semantic() && b->descriptor().name() == descriptor.name())
            return nullptr;
    vertexBuffers_.emplace_back(new MVertexBuffer(descriptor));
    return vertexBuffers_.back().get();
}

// Index buffers have no such check, so each call adds another one.
MIndexBuffer* MGeometry::createIndexBuffer(MGeometry::DataType type) {
    indexBuffers_.emplace_back(new MIndexBuffer(type));
    return indexBuffers_.back().get();
}

int MGeometry::vertexBufferCount() const { return static_cast<int>(vertexBuffers_.size()); }
// An out-of-range index returns null instead of failing.
MVertexBuffer* MGeometry::vertexBuffer(int index) const {
    return index >= 0 && index < vertexBufferCount() ? vertexBuffers_[index].get() : nullptr;
}
int MGeometry::indexBufferCount() const { return static_cast<int>(indexBuffers_.size()); }
MIndexBuffer* MGeometry::indexBuffer(int index) const {
    return index >= 0 && index < indexBufferCount() ? indexBuffers_[index].get() : nullptr;
}

// Gives the bytes per component. Any other type gives 0, which makes descriptor strides 0 and
// makes acquire return null.
unsigned int MGeometry::dataTypeSize(MGeometry::DataType type) {
    switch (type) {
    case kFloat:
    case kInt32:
    case kUnsignedInt32: return 4;
    case kDouble: return 8;
    case kChar:
    case kUnsignedChar: return 1;
    case kInt16:
    case kUnsignedInt16: return 2;
    default: return 0;
    }
}

// ---------------------------------------------------------------- descriptors

MVertexBufferDescriptor::MVertexBufferDescriptor() = default;
MVertexBufferDescriptor::MVertexBufferDescriptor(const MString& name, MGeometry::Semantic semantic,
                                                 MGeometry::DataType dataType, int dimension)
    : name_(name), semantic_(semantic), dataType_(dataType), dimension_(dimension) {
    // The stride starts as the packed size of one vertex, so 3 floats give 12 bytes; setStride can
    // change it, and the offset keeps its default.
    stride_ = dimension * static_cast<int>(MGeometry::dataTypeSize(dataType));
}
MString MVertexBufferDescriptor::name() const { return name_; }
MGeometry::Semantic MVertexBufferDescriptor::semantic() const { return semantic_; }
MGeometry::DataType MVertexBufferDescriptor::dataType() const { return dataType_; }
int MVertexBufferDescriptor::dimension() const { return dimension_; }
int MVertexBufferDescriptor::offset() const { return offset_; }
int MVertexBufferDescriptor::stride() const { return stride_; }
MString MVertexBufferDescriptor::semanticName() const { return semanticName_; }
void MVertexBufferDescriptor::setName(const MString& n) { name_ = n; }
void MVertexBufferDescriptor::setSemantic(MGeometry::Semantic s) { semantic_ = s; }
void MVertexBufferDescriptor::setDataType(MGeometry::DataType d) { dataType_ = d; }
void MVertexBufferDescriptor::setDimension(int d) { dimension_ = d; }
void MVertexBufferDescriptor::setOffset(int o) { offset_ = o; }
void MVertexBufferDescriptor::setStride(int s) { stride_ = s; }
void MVertexBufferDescriptor::setSemanticName(const MString& n) { semanticName_ = n; }

MVertexBufferDescriptorList::MVertexBufferDescriptorList() = default;
MVertexBufferDescriptorList::~MVertexBufferDescriptorList() = default;
int MVertexBufferDescriptorList::length() const { return static_cast<int>(list_.size()); }
// Copies the descriptor out; an out-of-range index returns false and leaves desc as it was.
bool MVertexBufferDescriptorList::getDescriptor(int index, MVertexBufferDescriptor& desc) const {
    if (index < 0 || index >= length())
        return false;
    desc = list_[index];
    return true;
}
// Appending never fails and does not check for duplicates.
bool MVertexBufferDescriptorList::append(const MVertexBufferDescriptor& desc) {
    list_.push_back(desc);
    return true;
}
bool MVertexBufferDescriptorList::removeAt(int index) {
    if (index < 0 || index >= length())
        return false;
    list_.erase(list_.begin() + index);
    return true;
}
void MVertexBufferDescriptorList::clear() { list_.clear(); }

MIndexBufferDescriptorList::MIndexBufferDescriptorList() = default;
MIndexBufferDescriptorList::~MIndexBufferDescriptorList() = default;
// Always reports no index requirements.
int MIndexBufferDescriptorList::length() const { return 0; }

MGeometryRequirements::MGeometryRequirements() = default;
MGeometryRequirements::~MGeometryRequirements() = default;
const MVertexBufferDescriptorList& MGeometryRequirements::vertexRequirements() const { return vertex_; }
const MIndexBufferDescriptorList& MGeometryRequirements::indexingRequirements() const { return index_; }

// ---------------------------------------------------------------- buffers

MVertexBuffer::MVertexBuffer(const MVertexBufferDescriptor& descriptor) : descriptor_(descriptor) {}
MVertexBuffer::~MVertexBuffer() = default;
const MVertexBufferDescriptor& MVertexBuffer::descriptor() const { return descriptor_; }
unsigned int MVertexBuffer::vertexCount() const { return vertexCount_; }

// Writing takes two steps: acquire returns a staging area sized for size vertices, and commit
// makes it current. For example, 4 vertices of a float descriptor of dimension 3 take 4 × 3 × 4 =
// 48 bytes. If writeOnly is false and the committed data has exactly that size, it is copied in
// first so the caller can edit it; otherwise new bytes start at zero.
void* MVertexBuffer::acquire(unsigned int size, bool writeOnly) {
    const size_t bytes =
        static_cast<size_t>(size) * descriptor_.dimension() * MGeometry::dataTypeSize(descriptor_.dataType());
    // A zero vertex count or an unknown data type gives 0 bytes and no buffer.
    if (bytes == 0)
        return nullptr;
    staging_.resize(bytes);
    if (!writeOnly && committed_.size() == bytes)
        std::memcpy(staging_.data(), committed_.data(), bytes);
    // The vertex count changes only on commit, so vertexCount always describes the committed data.
    stagedCount_ = size;
    return staging_.data();
}

// Only the pointer from the latest acquire is accepted; null or any other pointer is ignored. The
// staging and committed storage swap places and staging is emptied, so the next acquire starts
// from an empty vector.
void MVertexBuffer::commit(void* buffer) {
    if (!buffer || buffer != staging_.data())
        return;
    committed_.swap(staging_);
    staging_.clear();
    vertexCount_ = stagedCount_;
}

// Returns the committed bytes for reading or in-place writing; unmap has nothing to release.
void* MVertexBuffer::map() { return committed_.empty() ? nullptr : committed_.data(); }
void MVertexBuffer::unmap() {}
// Drops the committed data but keeps the descriptor, so the buffer can be filled again with
// acquire and commit.
void MVertexBuffer::unload() {
    committed_.clear();
    vertexCount_ = 0;
}

MIndexBuffer::MIndexBuffer(MGeometry::DataType type) : type_(type) {}
MIndexBuffer::~MIndexBuffer() = default;
MGeometry::DataType MIndexBuffer::dataType() const { return type_; }
unsigned int MIndexBuffer::size() const { return size_; }

// Uses the same two-step scheme as the vertex buffer, but size counts indices: 6 indices of
// kUnsignedInt32 take 24 bytes.
void* MIndexBuffer::acquire(unsigned int size, bool writeOnly) {
    const size_t bytes = static_cast<size_t>(size) * MGeometry::dataTypeSize(type_);
    if (bytes == 0)
        return nullptr;
    staging_.resize(bytes);
    if (!writeOnly && committed_.size() == bytes)
        std::memcpy(staging_.data(), committed_.data(), bytes);
    stagedSize_ = size;
    return staging_.data();
}

void MIndexBuffer::commit(void* buffer) {
    if (!buffer || buffer != staging_.data())
        return;
    committed_.swap(staging_);
    staging_.clear();
    // size counts indices, not bytes.
    size_ = stagedSize_;
}

void* MIndexBuffer::map() { return committed_.empty() ? nullptr : committed_.data(); }
void MIndexBuffer::unmap() {}
void MIndexBuffer::unload() {
    committed_.clear();
    size_ = 0;
}

// ---------------------------------------------------------------- render items

const unsigned int MRenderItem::sDormantFilledDepthPriority = 0;
const unsigned int MRenderItem::sDormantWireDepthPriority = 1;
const unsigned int MRenderItem::sHiliteWireDepthPriority = 2;
const unsigned int MRenderItem::sActiveWireDepthPriority = 3;
const unsigned int MRenderItem::sActiveLineDepthPriority = 4;
const unsigned int MRenderItem::sDormantPointDepthPriority = 5;
const unsigned int MRenderItem::sActivePointDepthPriority = 6;
const unsigned int MRenderItem::sSelectionDepthPriority = 7;

MRenderItem::MRenderItem(const MString& name, RenderItemType type, MGeometry::Primitive primitive)
    : name_(name), type_(type), primitive_(primitive) {}
MRenderItem::~MRenderItem() = default;

// Create allocates with new. Destroy deletes the item and nulls the caller's pointer, so a second
// Destroy on the same variable deletes null and does nothing.
MRenderItem* MRenderItem::Create(const MString& name, RenderItemType type, MGeometry::Primitive primitive) {
    return new MRenderItem(name, type, primitive);
}
void MRenderItem::Destroy(MRenderItem*& item) {
    delete item;
    item = nullptr;
}

MString MRenderItem::name() const { return name_; }
MRenderItem::RenderItemType MRenderItem::type() const { return type_; }
MGeometry::Primitive MRenderItem::primitive() const { return primitive_; }
int MRenderItem::drawMode() const { return drawMode_; }
void MRenderItem::setDrawMode(MGeometry::DrawMode mode) { drawMode_ = mode; }
bool MRenderItem::setShader(const MShaderInstance* shader, const MString*) {
    if (!shader)
        return false;
    // The item keeps its own reference: the caller may release its instance afterwards.
    shader_.reset(shader->clone());
    return true;
}
MShaderInstance* MRenderItem::getShader() { return shader_.get(); }
unsigned int MRenderItem::depthPriority() const { return depthPriority_; }
void MRenderItem::depthPriority(unsigned int val) { depthPriority_ = val; }
bool MRenderItem::isEnabled() const { return enabled_; }
void MRenderItem::enable(bool on) { enabled_ = on; }
// The item only remembers the buffer and does not own it. Though the method is const, it changes
// which buffer the item refers to; passing null clears that link and returns false.
bool MRenderItem::associateWithIndexBuffer(const MIndexBuffer* buffer) const {
    index_ = buffer;
    return buffer != nullptr;
}

MRenderItemList::MRenderItemList() = default;
// The list owns its items: this destructor, removeAt and clear all delete them.
MRenderItemList::~MRenderItemList() { clear(); }
int MRenderItemList::length() const { return static_cast<int>(items_.size()); }
// Names must match exactly and the first match wins; the result is -1 when none matches.
int MRenderItemList::indexOf(const MString& name) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->name() == name)
            return static_cast<int>(i);
    return -1;
}
// Name, primitive and draw mode must all match; drawMode is compared as an integer.
int MRenderItemList::indexOf(const MString& name, MGeometry::Primitive primitive, MGeometry::DrawMode mode) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->name() == name && items_[i]->primitive() == primitive && items_[i]->drawMode() == mode)
            return static_cast<int>(i);
    return -1;
}
const MRenderItem* MRenderItemList::itemAt(int index) const {
    return index >= 0 && index < length() ? items_[index] : nullptr;
}
MRenderItem* MRenderItemList::itemAt(int index) { return index >= 0 && index < length() ? items_[index] : nullptr; }
// Rejects null and any item whose name is already present. A rejected item is not stored, so the
// caller still has to destroy it.
bool MRenderItemList::append(MRenderItem* item) {
    if (!item || indexOf(item->name()) >= 0)
        return false;
    items_.push_back(item);
    return true;
}
bool MRenderItemList::removeAt(int index) {
    if (index < 0 || index >= length())
        return false;
    delete items_[index];
    items_.erase(items_.begin() + index);
    return true;
}
void MRenderItemList::clear() {
    for (MRenderItem* item : items_)
        delete item;
    items_.clear();
}

// ---------------------------------------------------------------- shaders

namespace {
using Params = std::map<std::string, MShaderInstance::ParameterType>;
// Parameters of the stock shaders the stand-in knows; every other one has only a colour.
Params stockParameters(int id) {
    // The CPV shaders get no parameters, so every setParameter call on them fails.
    switch (id) {
    case MShaderManager::k3dThickLineShader:
    case MShaderManager::k3dDashLineShader:
        return {{"solidColor", MShaderInstance::kFloat4}, {"lineWidth", MShaderInstance::kFloat2}};
    case MShaderManager::k3dFatPointShader:
        return {{"solidColor", MShaderInstance::kFloat4}, {"pointSize", MShaderInstance::kFloat2}};
    case MShaderManager::k3dCPVSolidShader:
    case MShaderManager::k3dCPVThickLineShader:
    case MShaderManager::k3dCPVFatPointShader: return {};
    default: return {{"solidColor", MShaderInstance::kFloat4}};
    }
}
// Gives how many floats a parameter of each type holds: booleans and integers take one, matrices
// 16, unknown types 0.
int floatCount(MShaderInstance::ParameterType t) {
    switch (t) {
    case MShaderInstance::kBoolean:
    case MShaderInstance::kInteger:
    case MShaderInstance::kFloat: return 1;
    case MShaderInstance::kFloat2: return 2;
    case MShaderInstance::kFloat3: return 3;
    case MShaderInstance::kFloat4: return 4;
    case MShaderInstance::kFloat4x4Row:
    case MShaderInstance::kFloat4x4Col: return 16;
    default: return 0;
    }
}
} // namespace

// Parameter names and types are fixed here; values can later be stored only under names in this
// map.
MShaderInstance::MShaderInstance(int stockId, const std::map<std::string, ParameterType>& parameters)
    : stockId_(stockId), types_(parameters) {}
MShaderInstance::~MShaderInstance() = default;

void MShaderInstance::parameterList(MStringArray& list) const {
    list.clear();
    for (const auto& kv : types_)
        list.append(MString(kv.first.c_str()));
}
MShaderInstance::ParameterType MShaderInstance::parameterType(const MString& parameterName) const {
    auto it = types_.find(parameterName.asChar());
    return it == types_.end() ? kInvalid : it->second;
}
// A negative count means the caller supplies as many floats as the type needs, read straight from
// values. Otherwise count must equal that number, so a single float or an MFloatVector (3 floats)
// stored into a kFloat4 colour fails.
MStatus MShaderInstance::store(const MString& name, const float* values, int count) {
    auto it = types_.find(name.asChar());
    if (it == types_.end() || !values)
        return MStatus::kInvalidParameter;
    const int n = floatCount(it->second);
    if (count >= 0 && count != n)
        return MStatus::kInvalidParameter;
    // Values are kept under the map's own key, and a later store replaces the earlier values.
    values_[it->first].assign(values, values + n);
    return MStatus::kSuccess;
}
MStatus MShaderInstance::setParameter(const MString& parameterName, bool value) {
    // Booleans are stored as 1.0 or 0.0.
    const float v = value ? 1.0f : 0.0f;
    return store(parameterName, &v, 1);
}
MStatus MShaderInstance::setParameter(const MString& parameterName, int value) {
    const float v = static_cast<float>(value);
    return store(parameterName, &v, 1);
}
MStatus MShaderInstance::setParameter(const MString& parameterName, float value) {
    return store(parameterName, &value, 1);
}
MStatus MShaderInstance::setParameter(const MString& parameterName, const float* value) {
    return store(parameterName, value, -1);
}
MStatus MShaderInstance::setParameter(const MString& parameterName, const MFloatVector& value) {
    const float v[3] = {value.x, value.y, value.z};
    return store(parameterName, v, 3);
}
void MShaderInstance::setIsTransparent(bool value) { transparent_ = value; }
bool MShaderInstance::isTransparent() const { return transparent_; }
// The copy carries the stock id, parameter types, stored values and transparency flag.
MShaderInstance* MShaderInstance::clone() const { return new MShaderInstance(*this); }
// An empty vector means the parameter was never set or does not exist.
std::vector<float> MShaderInstance::parameterValue(const std::string& name) const {
    auto it = values_.find(name);
    return it == values_.end() ? std::vector<float>() : it->second;
}

MShaderManager::MShaderManager() = default;

// Each call makes a new instance with its stock id and the parameter set from stockParameters; the
// callbacks are ignored. live_ counts instances handed out and not yet released.
MShaderInstance* MShaderManager::getStockShader(MStockShader shaderId, PreDrawCallback, PostDrawCallback) const {
    ++live_;
    return new MShaderInstance(shaderId, stockParameters(shaderId));
}

// Null is ignored and leaves the count unchanged.
void MShaderManager::releaseShader(MShaderInstance* shader) const {
    if (!shader)
        return;
    --live_;
    delete shader;
}

// ---------------------------------------------------------------- renderer

MRenderer::MRenderer() = default;
MRenderer::~MRenderer() = default;

// One renderer for the whole program; the argument has no effect.
MRenderer* MRenderer::theRenderer(bool) {
    static MRenderer renderer;
    return &renderer;
}

// One shader manager, created on first use and shared by every call.
const MShaderManager* MRenderer::getShaderManager() const {
    static MShaderManager manager;
    return &manager;
}

// Always reports the OpenGL core profile.
DrawAPI MRenderer::drawAPI() const { return kOpenGLCoreProfile; }

} // namespace MHWRender
