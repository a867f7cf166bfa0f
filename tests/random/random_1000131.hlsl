cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    v ^= max(u, (v >> (u & 31)));
    [branch] if (int(uint(max(int(d), int(2855268417u)))) >= int((i0 << (2147483647u & 31)))) { u = u; continue; }
    [forcecase] switch ((b | id) & 7) {
    case 7: {
      array[id & 3] = (a % ((d / (3316036583u | 1)) | 2));
      [forcecase] switch (max(id, d) & 7) {
      case 1:
      case 3: {
        u = (countbits(min(uniforms[2].z, u)));
        break;
      }
      case 7:
      default: {
        a = ((b >> (c & 31)) % (3718550384u | 2));
        [branch] if (((uniforms[i0 & 3].w ^ min(i0, v)) & 1) == 0) { a ^= ((u >> (u & 31)) & 1108044189u); break; }
        break;
      }
      }
      break;
    }
    case 2: {
      [branch] if (int((c + b)) < int((uniforms[0].z << (97037395u & 31)))) {
        u ^= uint(int(u) >> (3561261318u & 31));
      } else {
        { uint t = a; a = c; c = t; }
        array[uniforms[a & 3].w & 3] = ((b >> (a & 31)) % ((c + a) | 2));
      }
      break;
    }
    default: {
      [branch] if ((id & 7) < 2) {
        [branch] if (int(u) >= int((~c))) { d = id; break; }
        d += max((c ^ id), 1u);
      } else {
        array[(uint(abs(int(b)))) & 3] = uint(max(int(id), int(2u)));
      }
      c += ((b - u) << (uint(min(int(id), int(b))) & 31));
      break;
    }
    case 0: {
      c += b;
      break;
    }
    case 3: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d ^= (firstbitlow((uniforms[3].z << (c & 31))));
        u = (u + 1u);
        c = min((~i0), (a & c));
      } }
      [branch] if (id >= a) {
        [branch] if (int((i0 - 92607132u)) >= int(uint(min(int(v), int(i0))))) { discard; }
      } else {
        array[(c & b) & 3] = (uniforms[b & 3].w % (4228925057u | 2));
        v += ((i0 << (144759962u & 31)) % (3u | 2));
        u = min((firstbithigh(uniforms[1].z)), i0);
      }
      break;
    }
    }
    { uint t = d; d = c; c = t; }
  } }
  { uint t = d; d = c; c = t; }
  c ^= (uint(int(b) >> (id & 31)) ^ b);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((i0 ^ 16u)) >= int((uniforms[3].z - 2147483647u))) {
      b ^= max(uint(int(d) >> (d & 31)), 394555008u);
      u ^= uniforms[2].z;
    }
    [branch] if (min(i0, v) < (i0 ^ 3383874553u)) { break; }
  } }
  { uint t = a; a = c; c = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= (min(uniforms[0].z, uniforms[0].z) * (v - v));
  b += (~array[a & 3]);
  u = (~(u << (1455175065u & 31)));
  { uint t = a; a = c; c = t; }
  array[uint(min(int(a), int(d))) & 3] = id;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
