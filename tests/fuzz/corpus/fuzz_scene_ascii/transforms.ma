//Maya ASCII 2018 scene
//Name: transforms.ma
//Codeset: UTF-8
requires maya "2018";
createNode transform -n "grp";
createNode transform -n "kid" -p "grp";
	setAttr ".tx" 1;
	setAttr ".ty" -2.25;
	setAttr ".tz" 3.125;
	setAttr ".rx" 0.5;
createNode transform -n "other";
connectAttr "kid.tx" "other.ty";
// End of transforms.ma
