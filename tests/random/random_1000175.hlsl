// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((id - 1024107866u)) < int((id | uniforms[0].z))) {
    [forcecase] switch ((uniforms[0].z >> (3035682323u & 31)) & 7) {
    case 1: {
      u += (int((uniforms[2].z * v)) >= int((u % (u | 2))) ? (countbits(uniforms[1].z)) : (uniforms[2].z / (v | 1)));
      break;
    }
    case 5: {
      [branch] if ((((u & uniforms[2].z) ^ (v - 411503367u)) & 1) == 0) {
        c ^= d;
      } else {
        { precise uint t = uint(max(min(float(a), max(2.5e9, asfloat(a))), max((round(image.SampleLevel(nearest, (float2(b & 7, uniforms[2].z & 7) + 0.5) / 8.0, 0).w)), 1e-3))); c ^= t; }
        { uint t = c; c = b; b = t; }
        a ^= id;
      }
      break;
    }
    }
    b += array[(d & 2047432810u) & 3];
  }
  [branch] if (int((u & a)) >= int(id)) {
    a += ((a - id) / ((b & 2516485655u) | 1));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int(a) < int(array[a & 3])) {
        [branch] if (int(u) < int(uint(int(image.SampleLevel(nearest, (float2(d & 7, a & 7) + 0.5) / 8.0, 0).w)))) { d += array[(a + d) & 3]; continue; }
        [branch] if (uniforms[2].z >= (int(uniforms[0].z) >= int(v) ? i0 : v)) { continue; }
        { precise uint t = ((id & 7) < 5 ? texels.Load(int3(id & 7, d & 7, 0)).z : uint(asfloat(d))); a += t; }
      } else {
        array[(c & d) & 3] = (uint(int(a) >> (2837437767u & 31)) ^ uint(min(int(d), int(7u))));
        c += ((reversebits(i0)) / (uint(max(int(b), int(d))) | 1));
        d = min((-a), (int(b) < int(v) ? v : b));
        [branch] if ((a * id) < (~id)) { break; }
      }
      [branch] if (i0 < a) { break; }
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((d * b)) >= int(uint(max(int(u), int(b))))) { { precise uint t = (array[a & 3] >> ((u % (3779794158u | 2)) & 31)); c = t; } continue; }
      [branch] if (int((reversebits(c))) >= int((countbits(a)))) { break; }
      [branch] if ((uint(int(image.SampleLevel(nearest, (float2(id & 7, a & 7) + 0.5) / 8.0, 0).y)) & 3) != (id & 3)) { break; }
    } }
    { precise uint t = uint((abs(-1.0))); a ^= t; }
    [forcecase] switch (max(u, 4056806417u) & 7) {
    case 2: {
      [branch] if (uniforms[u & 3].w < ((u & 3) != (uniforms[3].z & 3) ? v : u)) {
        [branch] if (((uniforms[1].z - v) & 3) != ((v * u) & 3)) { u = min((uniforms[2].z / (u | 1)), 620911249u); discard; }
        { precise uint t = uint(min(int(array[d & 3]), int((a ^ b)))); d += t; }
        { precise uint t = uint((-image.SampleLevel(nearest, (float2(a & 7, v & 7) + 0.5) / 8.0, 0).x)); d += t; }
        { precise uint t = ((ceil((float(c) * float(a)))) >= float(int(b)) ? uniforms[2].z : 306350275u); b = t; }
      }
      break;
    }
    case 4: {
      b += array[(reversebits(id)) & 3];
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u ^= uint(max(int((i0 >> (uniforms[2].z & 31))), int(486047460u)));
        [branch] if (i0 >= uniforms[3].z) { continue; }
        [branch] if ((uniforms[1].z < b ? b : d) < (~c)) { discard; }
      } }
      break;
    }
    case 6: {
      d += b;
      v += uniforms[u & 3].w;
      break;
    }
    case 0: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = d; d = b; b = t; }
      } }
      d = (~(uniforms[0].z - 4294967280u));
      break;
    }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    array[(id ^ 1879558829u) & 3] = b;
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    a ^= min((c & 2081776756u), (-c));
    [branch] if (int(d) >= int((d % (1245614189u | 2)))) {
      [branch] if ((a ^ v) < (a ^ d)) { break; }
      a += (~(a + 3238807458u));
    } else {
      [branch] if ((uniforms[1].z & 3) != ((v % (2172289661u | 2)) & 3)) { break; }
    }
  } }
  [branch] if (int((~v)) < int(uint(max(int(id), int(4294967280u))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
