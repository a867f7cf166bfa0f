cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= uint(max(int(array[c & 3]), int((a ^ c))));
  { uint t = d; d = c; c = t; }
  [branch] if (int((uniforms[2].z + a)) < int(min(a, id))) {
    u ^= ((u - 7u) ^ (int(v) >= int(v) ? v : v));
    b = uniforms[(b | a) & 3].w;
  } else {
    d ^= uint(min(int(min(v, id)), int((d ^ 64u))));
    v += v;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (uint(min(int(i0), int(uniforms[2].z))) < uint(int(u) >> (v & 31))) {
        [branch] if (((firstbitlow(c)) & 3) != ((id + d) & 3)) { continue; }
        [branch] if (int((uint(abs(int(i0))))) >= int((~uniforms[3].z))) { array[(a << (65535u & 31)) & 3] = ((((i0 << (b & 31)) ^ a) & 1) == 0 ? (uniforms[3].z << (d & 31)) : uint(int(d) >> (a & 31))); continue; }
      }
      [forcecase] switch (id & 7) {
      case 0:
      case 7: {
        u += (v - (u ^ v));
        break;
      }
      }
      u += uint(min(int((reversebits(v))), int(1440435083u)));
    } }
    c ^= id;
  }
  array[a & 3] = ((((u % (b | 2)) ^ (b >> (u & 31))) & 1) == 0 ? id : b);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v += max((int(uniforms[0].z) >= int(uniforms[1].z) ? v : uniforms[0].z), 1866875032u);
  c ^= uint(max(int(v), int(2147483648u)));
  a += b;
  d += uint(int((a & 4044620980u)) >> (5u & 31));
  [branch] if (uniforms[v & 3].w < uniforms[v & 3].w) { v ^= (v / ((u < uniforms[1].z ? v : u) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Hull(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((firstbithigh(v))) < int((u < v ? u : uniforms[2].z))) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      array[(d < v ? id : a) & 3] = v;
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[(c | b) & 3] = array[(i1 - 255u) & 3];
        u = (reversebits(uint(max(int(v), int(u)))));
        [branch] if (int(i0) < int((u * i0))) { break; }
      } }
      u ^= (i0 % (494372880u | 2));
    } }
    [branch] if ((uniforms[2].z - v) >= (a | 2871428595u)) {
      [branch] if (((uniforms[3].z ^ (v | v)) & 1) == 0) {
        a ^= (min(id, 687493981u) + 4109351159u);
        d = ((v << (id & 31)) * uint(min(int(id), int(c))));
        b = ((b / (c | 1)) ^ 3u);
        u += max((v + 1877228145u), uint(min(int(u), int(1210361585u))));
      } else {
        a ^= (c + uint(int(id) >> (2572865806u & 31)));
        array[(b >> (id & 31)) & 3] = ((d % (a | 2)) % (uint(min(int(c), int(c))) | 2));
        [branch] if (int((v >> (v & 31))) >= int((u % (v | 2)))) { a = (id ^ 3417719584u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= ((~u) - 261507984u);
      }
    }
  }
  [forcecase] switch (uniforms[2].z & 7) {
  case 4: {
    v = max(uint(int(v) >> (uniforms[3].z & 31)), max(u, v));
    break;
  }
  case 3: {
    [branch] if ((id & 7) < 6) {
      v ^= uniforms[1].z;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b ^= min(b, (u - 641u));
      } }
      a = (min(v, 16u) & (c % (578868290u | 2)));
    } else {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v += v;
        d += uint(int(b) >> (2471572248u & 31));
        u += u;
        v += (int((i0 + u)) >= int((i0 & 1u)) ? (~v) : i0);
      } }
    }
    break;
  }
  case 2: {
    a += (max(b, v) - 65u);
    array[min(a, d) & 3] = min((b % (a | 2)), 437382365u);
    break;
  }
  case 6:
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((((uniforms[3].z ^ v) & 1) == 0 ? v : v) & 3) != ((i0 >> (i0 & 31)) & 3)) {
        a = a;
        u = v;
      } else {
        b = array[(i0 & b) & 3];
        [branch] if (int(array[c & 3]) >= int((d ^ id))) { break; }
      }
    } }
    break;
  }
  }
  a ^= ((((a ^ a) & 1) == 0 ? uniforms[2].z : uniforms[3].z) - 64u);
  d = (max(d, 64u) << (a & 31));
  array[max(id, c) & 3] = uint(min(int((a ^ 65535u)), int((firstbitlow(a)))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Domain(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    d += (uint(int(b) >> (16777215u & 31)) < b ? (id << (3661721780u & 31)) : a);
    [branch] if (int((int(v) < int(v) ? v : uniforms[1].z)) >= int((((u ^ uniforms[2].z) & 1) == 0 ? u : u))) {
      u = ((i0 | 32u) * max(uniforms[1].z, 1745174163u));
      [branch] if ((uint(int(a) >> (a & 31)) & 3) != (uint(max(int(d), int(4002730721u))) & 3)) { continue; }
      c = uint(max(int((d ^ 32u)), int(uint(max(int(a), int(uniforms[2].z))))));
    } else {
      [branch] if ((((v << (v & 31)) ^ v) & 1) == 0) {
        b += ((b + a) / ((a & 64u) | 1));
        u += uniforms[2].z;
        u += uint(int(uniforms[u & 3].w) >> ((uniforms[3].z / (724683855u | 1)) & 31));
      }
    }
  } }
  [branch] if (((u & 2u) & 3) != ((v * 2147483647u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    v ^= (firstbithigh(uniforms[0].z));
    b = a;
  } }
  u += (reversebits(uint(int(uniforms[0].z) >> (uniforms[1].z & 31))));
  [branch] if ((-v) >= uniforms[2].z) { u += u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v += (u * (uniforms[1].z + v));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
struct Control { float4 position : POSITION; uint4 values : VALUES; };
Control vs(uint vertex : SV_VertexID) {
  Control output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
struct Patch { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; uint4 mixed : MIXED; };
Patch Constants(InputPatch<Control, 3> points, uint patch : SV_PrimitiveID) {
  Patch output = {{1, 1, 1}, 1, points[0].values + points[1].values.yzwx * 3u + (points[2].values ^ patch)};
  return output;
}
[domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]
[patchconstantfunc("Constants")]
Control hs(InputPatch<Control, 3> points, uint corner : SV_OutputControlPointID) {
  Control output = points[corner];
  output.values ^= Hull((output.values.x + corner) % 42);
  return output;
}
[domain("tri")]
Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, 3> points) {
  Varyings output;
  output.position = points[0].position * weights.x + points[1].position * weights.y +
                    points[2].position * weights.z;
  output.values = (points[1].values ^ patch.mixed) + Domain(patch.mixed.y % 42);
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
