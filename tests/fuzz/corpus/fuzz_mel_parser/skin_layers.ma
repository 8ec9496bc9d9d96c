//Maya ASCII 2018 scene
//Name: skin_layers.ma
//Codeset: UTF-8
requires maya "2018";
requires "Velane2" "2.0.20";
createNode transform -n "sdPlane";
createNode mesh -n "sdPlaneShape" -p "sdPlane";
createNode mesh -n "sdPlaneShapeOrig" -p "sdPlane";
	setAttr ".io" 1;
	setAttr ".i" -type "mesh"
		{"-1", "0", "1", "1", "0", "1", "-1", "0", "-1", "1", "0", "-1"}
		{"4"}
		{"0", "1", "3", "2"}
		{"0", "1", "0", "1"}
		{"0", "0", "1", "1"}
		{"0", "1", "3", "2"};
createNode joint -n "sdA";
	setAttr ".tx" -1;
createNode joint -n "sdB" -p "sdA";
	setAttr ".tx" 2;
createNode skinCluster -n "sdSkin";
	setAttr ".ip[0].gi" 0;
	setAttr ".wl[0].w[0]" 0.375;
	setAttr ".wl[0].w[1]" 0.125;
	setAttr ".wl[1].w[1]" 0.125;
	setAttr ".wl[3].w[1]" 0.5;
	setAttr ".pm[0]" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 1 0 0 1;
	setAttr ".pm[1]" -type "matrix" 1 0 0 0 0 1 0 0 0 0 1 0 -1 0 0 1;
	setAttr ".nw" 0;
	setAttr ".mi" 2;
	setAttr ".bw[0]" 0;
	setAttr ".bw[1]" 0;
	setAttr ".bw[2]" 0;
	setAttr ".bw[3]" 0;
createNode vln2SkinLayerData -n "VelaneData_sdSkin";
	setAttr ".ld" -type "vln2SkinLayerDataStorage" 14 119 {
"9gEcBAAAAAIAAAABCBRiYXNlAQARAQTgPwEUCQEE8D8JCADgDQgRAQkYASgBRBkBAOg6KAAA0BUQGWARFBFUETQJVCQAAAADAAAAYXJtGTIVGgVyagEABJqZAQEEuT8BO1B4DAAAAGNsb3Nlc3RQb2ludAAAAAA="};
connectAttr "sdPlaneShapeOrig.o" "sdSkin.ip[0].ig";
connectAttr "sdA.wm[0]" "sdSkin.ma[0]";
connectAttr "sdB.wm[0]" "sdSkin.ma[1]";
connectAttr "sdSkin.og[0]" "sdPlaneShape.i";
connectAttr "sdSkin.msg" "VelaneData_sdSkin.sc";
// End of skin_layers.ma
