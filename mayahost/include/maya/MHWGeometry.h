/*
 * Types a shape uses to hand geometry to the renderer. MGeometryRequirements lists the vertex
 * streams its shaders need. The shape creates vertex and index buffers through MGeometry, fills
 * each through acquire and commit, and ties an index buffer to each MRenderItem held by an
 * MRenderItemList. Each buffer keeps the bytes it stages apart from the bytes it commits. With
 * MAYAHOST_INTERNAL defined, the host can build the geometry and requirements itself, read
 * committed bytes, clear buffers between populates and see each item's index buffer; otherwise
 * those constructors are private.
 */
#ifndef MAYAHOST_MHWGEOMETRY_H
#define MAYAHOST_MHWGEOMETRY_H
#include <maya/MString.h>

#include <memory>
#include <vector>

namespace mh {
namespace ui {
struct ShaderState;
}
} // namespace mh

namespace MHWRender {

// Forward declarations let MGeometry and MRenderItem use these through pointers and references
// before the classes are defined.
class MShaderInstance;
class MIndexBuffer;
class MVertexBuffer;
class MVertexBufferDescriptor;

// Geometry handed to Viewport 2.0: vertex streams and index lists.
class MGeometry {
public:
    enum Primitive {
        kInvalidPrimitive,
        kPoints,
        kLines,
        kLineStrip,
        kTriangles,
        kTriangleStrip,
        kAdjacentTriangles,
        kAdjacentTriangleStrip,
        kAdjacentLines,
        kAdjacentLineStrip,
        kPatch
    };
    enum DataType {
        kInvalidType,
        kFloat,
        kDouble,
        kChar,
        kUnsignedChar,
        kInt16,
        kUnsignedInt16,
        kInt32,
        kUnsignedInt32
    };
    enum Semantic { kInvalidSemantic, kPosition, kNormal, kTexture, kColor, kTangent, kBitangent, kTangentWithSign };
    // Draw modes are bit flags: kAll is 15, the OR of 1, 2, 4 and 8, so it leaves out
    // kSelectionOnly (16).
    enum DrawMode { kWireframe = 1, kShaded = 2, kTextured = 4, kBoundingBox = 8, kSelectionOnly = 16, kAll = 15 };

    MVertexBuffer* createVertexBuffer(const MVertexBufferDescriptor& descriptor);
    MIndexBuffer* createIndexBuffer(MGeometry::DataType type);
    int vertexBufferCount() const;
    MVertexBuffer* vertexBuffer(int index) const;
    int indexBufferCount() const;
    MIndexBuffer* indexBuffer(int index) const;

    static unsigned int dataTypeSize(MGeometry::DataType type);

#ifdef MAYAHOST_INTERNAL
    // Public only in host builds; plug-in code cannot create or delete geometry and works on what
    // the host passes in.
    MGeometry();
    ~MGeometry();
    // Host side: drops every buffer (the next populate starts empty).
    void clear();
#endif

private:
#ifndef MAYAHOST_INTERNAL
    MGeometry();
    ~MGeometry();
#endif
    // Not copyable, since the buffers are held by unique_ptr.
    MGeometry(const MGeometry&) = delete;
    MGeometry& operator=(const MGeometry&) = delete;
    // The buffers are held by unique_ptr, so those kept here are destroyed with the geometry or
    // when clear() drops them.
    std::vector<std::unique_ptr<MVertexBuffer>> vertexBuffers_;
    std::vector<std::unique_ptr<MIndexBuffer>> indexBuffers_;
};

// What one vertex stream holds.
class MVertexBufferDescriptor {
public:
    MVertexBufferDescriptor();
    MVertexBufferDescriptor(const MString& name, MGeometry::Semantic semantic, MGeometry::DataType dataType,
                            int dimension);

    MString name() const;
    MGeometry::Semantic semantic() const;
    MGeometry::DataType dataType() const;
    int dimension() const;
    int offset() const;
    int stride() const;
    MString semanticName() const;
    void setName(const MString& n);
    void setSemantic(MGeometry::Semantic s);
    void setDataType(MGeometry::DataType d);
    void setDimension(int d);
    void setOffset(int o);
    void setStride(int s);
    void setSemanticName(const MString& n);

private:
    MString name_;
    MString semanticName_;
    // A default-constructed descriptor has kInvalidSemantic, kInvalidType and zero dimension,
    // offset and stride until set.
    MGeometry::Semantic semantic_ = MGeometry::kInvalidSemantic;
    MGeometry::DataType dataType_ = MGeometry::kInvalidType;
    int dimension_ = 0;
    int offset_ = 0;
    int stride_ = 0;
};

class MVertexBufferDescriptorList {
public:
    MVertexBufferDescriptorList();
    ~MVertexBufferDescriptorList();
    int length() const;
    bool getDescriptor(int index, MVertexBufferDescriptor& desc) const;
    bool append(const MVertexBufferDescriptor& desc);
    bool removeAt(int index);
    void clear();

private:
    // Descriptors are stored by value, so getDescriptor copies one out into desc.
    std::vector<MVertexBufferDescriptor> list_;
};

// One vertex stream. acquire gives writable storage for `size` vertices; commit hands it back.
class MVertexBuffer {
public:
    MVertexBuffer(const MVertexBufferDescriptor& descriptor);
    ~MVertexBuffer();

    const MVertexBufferDescriptor& descriptor() const;
    unsigned int vertexCount() const;
    void* acquire(unsigned int size, bool writeOnly);
    void commit(void* buffer);
    void* map();
    void unmap();
    void unload();

#ifdef MAYAHOST_INTERNAL
    // Host side: the committed values (empty until commit).
    const std::vector<unsigned char>& bytes() const { return committed_; }
#endif

private:
    MVertexBufferDescriptor descriptor_;
    // Two stores: staging_ for the storage acquire hands out and committed_ for what bytes()
    // returns, with stagedCount_ and vertexCount_ counting each side.
    std::vector<unsigned char> staging_;
    std::vector<unsigned char> committed_;
    unsigned int vertexCount_ = 0;
    unsigned int stagedCount_ = 0;
};

// One index list of a render item.
class MIndexBuffer {
public:
    // The index data type is fixed at construction and reported by dataType().
    MIndexBuffer(MGeometry::DataType type);
    ~MIndexBuffer();

    MGeometry::DataType dataType() const;
    unsigned int size() const;
    void* acquire(unsigned int size, bool writeOnly);
    void commit(void* buffer);
    void* map();
    void unmap();
    void unload();

#ifdef MAYAHOST_INTERNAL
    const std::vector<unsigned char>& bytes() const { return committed_; }
#endif

private:
    MGeometry::DataType type_;
    // Same staging and committed split as MVertexBuffer, with stagedSize_ and size_ for the two
    // sides.
    std::vector<unsigned char> staging_;
    std::vector<unsigned char> committed_;
    unsigned int size_ = 0;
    unsigned int stagedSize_ = 0;
};

// Exposes only a length; nothing can be added to it through this interface.
class MIndexBufferDescriptorList {
public:
    MIndexBufferDescriptorList();
    ~MIndexBufferDescriptorList();
    int length() const;
};

// What the shaders of a shape's render items need from populateGeometry.
class MGeometryRequirements {
public:
    // Plug-in code sees the requirements read-only, while host builds get a mutable
    // vertexRequirements() to fill in before populating.
    const MVertexBufferDescriptorList& vertexRequirements() const;
    const MIndexBufferDescriptorList& indexingRequirements() const;

#ifdef MAYAHOST_INTERNAL
    MGeometryRequirements();
    ~MGeometryRequirements();
    MVertexBufferDescriptorList& vertexRequirements() { return vertex_; }
#endif

private:
#ifndef MAYAHOST_INTERNAL
    MGeometryRequirements();
    ~MGeometryRequirements();
#endif
    MVertexBufferDescriptorList vertex_;
    MIndexBufferDescriptorList index_;
};

// One drawable piece of a shape: a primitive kind, a shader and an index list.
class MRenderItem {
public:
    enum RenderItemType { MaterialSceneItem, NonMaterialSceneItem, DecorationItem, OverrideNonMaterialItem };

    // Values to pass to depthPriority(val); a new item starts at 0.
    static const unsigned int sDormantFilledDepthPriority;
    static const unsigned int sDormantWireDepthPriority;
    static const unsigned int sHiliteWireDepthPriority;
    static const unsigned int sActiveWireDepthPriority;
    static const unsigned int sActiveLineDepthPriority;
    static const unsigned int sDormantPointDepthPriority;
    static const unsigned int sActivePointDepthPriority;
    static const unsigned int sSelectionDepthPriority;

    // The only way to make and release items, since the constructor and destructor are private;
    // Destroy takes the caller's pointer by reference.
    static MRenderItem* Create(const MString& name, RenderItemType type, MGeometry::Primitive primitive);
    static void Destroy(MRenderItem*& item);

    MString name() const;
    RenderItemType type() const;
    MGeometry::Primitive primitive() const;
    int drawMode() const;
    void setDrawMode(MGeometry::DrawMode mode);
    bool setShader(const MShaderInstance* shader, const MString* customStreamName = NULL);
    MShaderInstance* getShader();
    unsigned int depthPriority() const;
    void depthPriority(unsigned int val);
    bool isEnabled() const;
    void enable(bool on);
    // Declared const but records the buffer through the mutable index_, so it works on items
    // reached through a const pointer.
    bool associateWithIndexBuffer(const MIndexBuffer* buffer) const;

#ifdef MAYAHOST_INTERNAL
    // Host side: the index buffer associated in the last populate (null when none).
    const MIndexBuffer* indexBuffer() const { return index_; }
#endif

private:
    MRenderItem(const MString& name, RenderItemType type, MGeometry::Primitive primitive);
    ~MRenderItem();
    friend class MRenderItemList;
    MString name_;
    RenderItemType type_;
    MGeometry::Primitive primitive_;
    // A new item draws in every mode (kAll), is enabled and has no index buffer.
    int drawMode_ = MGeometry::kAll;
    unsigned int depthPriority_ = 0;
    bool enabled_ = true;
    // Held by unique_ptr, so the shader is destroyed along with the item.
    std::unique_ptr<MShaderInstance> shader_;
    mutable const MIndexBuffer* index_ = nullptr;
};

// The render items of one shape; owns the items appended to it.
class MRenderItemList {
public:
    MRenderItemList();
    ~MRenderItemList();

    int length() const;
    int indexOf(const MString& name) const;
    int indexOf(const MString& name, MGeometry::Primitive primitive, MGeometry::DrawMode mode) const;
    const MRenderItem* itemAt(int index) const;
    MRenderItem* itemAt(int index);
    bool append(MRenderItem* item);
    bool removeAt(int index);
    void clear();

private:
    // Not copyable, since two lists would hold the same raw item pointers.
    MRenderItemList(const MRenderItemList&) = delete;
    MRenderItemList& operator=(const MRenderItemList&) = delete;
    // Raw pointers; being a friend of MRenderItem lets the list reach its private destructor for
    // the items it owns.
    std::vector<MRenderItem*> items_;
};

} // namespace MHWRender

#endif
