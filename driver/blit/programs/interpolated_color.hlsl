// Pixel 4: the colour of the vertices.
float4 ps(float4 position : SV_Position, float4 color : COLOR0) : SV_Target { return color; }
