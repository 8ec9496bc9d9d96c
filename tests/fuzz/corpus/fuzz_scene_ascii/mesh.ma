//Maya ASCII 2018 scene
//Name: mesh.ma
//Codeset: UTF-8
requires maya "2018";
createNode transform -n "quad";
createNode mesh -n "quadShape" -p "quad";
	setAttr ".i" -type "mesh"
		{"-0.5", "0", "0.5", "0.5", "0", "0.5", "-0.5", "0", "-0.5", "0.5", "0", "-0.5"}
		{"4"}
		{"0", "1", "3", "2"}
		{"0", "1", "0", "1"}
		{"0", "0", "1", "1"}
		{"0", "1", "3", "2"};
// End of mesh.ma
