/*
 * MShaderInstance keeps a stock shader id, a map from parameter name to type, and a map from name
 * to stored float values that setParameter fills through store. MShaderManager hands out instances
 * through getStockShader and releases them through releaseShader. It keeps a count of instances
 * still out in a mutable field, so both const methods can update it. Host code built with
 * MAYAHOST_INTERNAL sees the public constructors and inspection accessors, while plug-in code gets
 * private constructors.
 */
#ifndef MAYAHOST_MSHADERMANAGER_H
#define MAYAHOST_MSHADERMANAGER_H
#include <maya/MFloatVector.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>

#include <map>
#include <string>
#include <vector>

namespace MHWRender {

class MShaderCompileMacro;
class MDrawContext;
class MRenderItemList;

// A shader with its parameter values. Stock shaders come from MShaderManager::getStockShader.
class MShaderInstance {
public:
    enum ParameterType {
        kInvalid,
        kBoolean,
        kInteger,
        kFloat,
        kFloat2,
        kFloat3,
        kFloat4,
        kFloat4x4Row,
        kFloat4x4Col,
        kTexture1,
        kTexture2,
        kTexture3,
        kTextureCube,
        kSampler
    };

    void parameterList(MStringArray& list) const;
    ParameterType parameterType(const MString& parameterName) const;
    MStatus setParameter(const MString& parameterName, bool value);
    MStatus setParameter(const MString& parameterName, int value);
    MStatus setParameter(const MString& parameterName, float value);
    MStatus setParameter(const MString& parameterName, const float* value);
    MStatus setParameter(const MString& parameterName, const MFloatVector& value);
    void setIsTransparent(bool value);
    bool isTransparent() const;
    MShaderInstance* clone() const;

#ifdef MAYAHOST_INTERNAL
    // Host side: which stock shader this is and the float values of its parameters.
    MShaderInstance(int stockId, const std::map<std::string, ParameterType>& parameters);
    int stockId() const { return stockId_; }
    // Returns the floats stored under name.
    std::vector<float> parameterValue(const std::string& name) const;
#endif

    ~MShaderInstance();

private:
#ifndef MAYAHOST_INTERNAL
    // Without MAYAHOST_INTERNAL the constructor is private, so plug-in code cannot build an
    // instance directly.
    MShaderInstance(int stockId, const std::map<std::string, ParameterType>& parameters);
#endif
    MStatus store(const MString& name, const float* values, int count);
    int stockId_;
    std::map<std::string, ParameterType> types_;
    // Values are kept as float vectors whatever their declared type.
    std::map<std::string, std::vector<float>> values_;
    bool transparent_ = false;
};

// Hands out shader instances. Reached through MRenderer::getShaderManager.
class MShaderManager {
public:
    enum MStockShader {
        k3dSolidShader,
        k3dBlinnShader,
        k3dDefaultMaterialShader,
        k3dSolidTextureShader,
        k3dCompositingShader,
        k3dShadowerShader,
        k3dDepthShader,
        k3dCPVFatPointShader,
        k3dFatPointShader,
        k3dDashLineShader,
        // The explicit 10 here, and 18 below, equal what implicit counting gives, so removing an
        // earlier entry would not shift these two values.
        k3dThickLineShader = 10, // solid colour lines of a width ("solidColor", "lineWidth")
        k3dCPVThickLineShader,
        k3dCPVDashLineShader,
        k3dStippleShader,
        k3dIntegerNumericShader,
        k3dFloatNumericShader,
        k3dFloat2NumericShader,
        k3dFloat3NumericShader,
        k3dCPVSolidShader = 18, // unlit, coloured per vertex
        k3dPointVectorShader,
        k3dColorLookupFadeShader
    };
    typedef void (*PreDrawCallback)(MDrawContext& context, const MRenderItemList& renderItemList,
                                    MShaderInstance* shaderInstance);
    typedef void (*PostDrawCallback)(MDrawContext& context, const MRenderItemList& renderItemList,
                                     MShaderInstance* shaderInstance);

    // Both callbacks default to none.
    MShaderInstance* getStockShader(MStockShader shaderId, PreDrawCallback preCb = NULL,
                                    PostDrawCallback postCb = NULL) const;
    void releaseShader(MShaderInstance* shader) const;

#ifdef MAYAHOST_INTERNAL
    MShaderManager();
    // Host side: shader instances handed out and not released yet.
    int liveShaders() const { return live_; }
#endif

private:
#ifndef MAYAHOST_INTERNAL
    // As with MShaderInstance, plug-in code cannot construct the manager itself.
    MShaderManager();
#endif
    // Mutable so the const getStockShader and releaseShader can keep the count of handed-out
    // instances.
    mutable int live_ = 0;
};

} // namespace MHWRender

#endif
