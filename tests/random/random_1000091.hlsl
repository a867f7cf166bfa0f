cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d = ((b / (d | 1)) << (287329520u & 31));
    [branch] if (int(b) >= int((c % (377159580u | 2)))) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        b = min(uint(int(image.SampleLevel(nearest, (float2(id & 7, id & 7) + 0.5) / 8.0, 0).z)), c);
        [branch] if (((array[d & 3] ^ max(i1, d)) & 1) == 0) { break; }
      } }
    } else {
      [branch] if ((uint(min(int(id), int(3523064358u))) & 3) != (uniforms[i0 & 3].w & 3)) { b = ((b ^ 4294967280u) << (((id & 7) < 6 ? id : b) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u += ((((i0 ^ v) & 1) == 0 ? v : u) < i0 ? uniforms[0].z : min(v, uniforms[1].z));
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c = ((id & 7) < 6 ? (-v) : uint(int(image.SampleLevel(nearest, (float2(d & 7, i1 & 7) + 0.5) / 8.0, 0).w)));
        v ^= i1;
      } }
      [branch] if ((uint(min(int(b), int(c))) & 3) != (texels.Load(int3(c & 7, c & 7, 0)).x & 3)) { continue; }
    }
    [branch] if ((((d ^ a) & 1) == 0 ? v : b) >= min(id, c)) {
      [forcecase] switch (d & 7) {
      case 3: {
        u = (uniforms[uniforms[0].z & 3].w ^ (v * i0));
        break;
      }
      default: {
        a = uniforms[c & 3].w;
        break;
      }
      case 5:
      case 7: {
        c = uint(int(a) >> ((i0 | u) & 31));
        u ^= v;
        break;
      }
      case 0: {
        a += uint(int(uniforms[a & 3].w) >> (3279573852u & 31));
        [branch] if (int((c | d)) < int((-d))) { break; }
        break;
      }
      }
      d = (id << ((d | d) & 31));
      v += ((uint(abs(int(i0)))) < v ? u : uint(min(int(i0), int(16u))));
      [branch] if (int((d - c)) < int(uint(int(image.SampleLevel(nearest, (float2(b & 7, a & 7) + 0.5) / 8.0, 0).w)))) {
        [branch] if (int(array[d & 3]) < int((((c ^ c) & 1) == 0 ? uniforms[3].z : v))) { continue; }
      }
    } else {
      [branch] if (((i0 & v) & 3) != ((u - u) & 3)) { d ^= (uniforms[i0 & 3].w & 2686534755u); break; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (a < d) { u ^= ((u << (u & 31)) % (4101398538u | 2)); continue; }
      } }
    }
  } }
  [branch] if ((b & 3) != (uint(max(int(c), int(a))) & 3)) { discard; }
  c ^= (b << ((d ^ 709432360u) & 31));
  [branch] if ((~v) >= v) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((v ^ uniforms[3].z) < (u | u)) { break; }
      array[uint(int(image.SampleLevel(nearest, (float2(a & 7, id & 7) + 0.5) / 8.0, 0).y)) & 3] = b;
      [branch] if (int((i0 % (v | 2))) < int((i0 % (2503108314u | 2)))) {
        c = c;
        u ^= (int((uniforms[2].z ^ 1832073992u)) < int(u) ? v : uniforms[1].z);
      } else {
        [branch] if (int((~u)) < int(u)) { discard; }
      }
    } }
  } else {
    c += uint(int(a) >> (3603699488u & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += b;
  d += (u ^ uniforms[id & 3].w);
  array[(-c) & 3] = id;
  [branch] if (a < (int(d) >= int(b) ? c : c)) {
    [branch] if ((int(uniforms[3].z) >= int(a) ? d : c) >= v) {
      [branch] if (int(uint(min(int(d), int(c)))) < int(max(a, a))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      array[(id + 3616321667u) & 3] = i0;
      [forcecase] switch (v & 7) {
      case 3:
      case 6: {
        [branch] if (uint(max(int(id), int(v))) >= max(b, a)) { c += min(id, 3920082400u); break; }
        v ^= ((uniforms[3].z / (u | 1)) & (u | 65u));
        break;
      }
      case 7: {
        u ^= uint(min(int((i0 | uniforms[2].z)), int(1u)));
        a ^= (~(b >> (d & 31)));
        break;
      }
      case 0: {
        c ^= ((d >> (65535u & 31)) << (31u & 31));
        v += ((uniforms[0].z | u) - uniforms[u & 3].w);
        break;
      }
      }
      v += uint(min(int((-v)), int((v / (v | 1)))));
      v += uniforms[2].z;
    } }
    b += (~(reversebits(d)));
    [branch] if (((uint(int(image.SampleLevel(nearest, (float2(c & 7, c & 7) + 0.5) / 8.0, 0).z)) ^ (a * 3119763554u)) & 1) == 0) { array[(d ^ a) & 3] = (uniforms[c & 3].w | (b * uniforms[0].z)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (b < min(b, 457078838u)) {
      [forcecase] switch ((a ^ c) & 7) {
      case 1: {
        u ^= (uniforms[uniforms[3].z & 3].w - uniforms[uniforms[1].z & 3].w);
        c += ((uniforms[1].z >> (a & 31)) / (texels.Load(int3(d & 7, v & 7, 0)).z | 1));
        break;
      }
      case 3: {
        u += ((((u ^ uniforms[0].z) & 1) == 0 ? v : uniforms[1].z) >= uint(int(image.SampleLevel(nearest, (float2(v & 7, uniforms[1].z & 7) + 0.5) / 8.0, 0).y)) ? (u | uniforms[0].z) : (v % (3420876743u | 2)));
        break;
      }
      case 6: {
        b = b;
        break;
      }
      case 5:
      case 4: {
        u = ((u + uniforms[1].z) % (v | 2));
        break;
      }
      default: {
        v += uint(int(image.SampleLevel(nearest, (float2((u - uniforms[0].z) & 7, (uniforms[1].z / (v | 1)) & 7) + 0.5) / 8.0, 0).w));
        break;
      }
      }
      v += (uniforms[u & 3].w - (v + 2147483648u));
    }
  }
  v ^= ((u % (3963836631u | 2)) + uint(min(int(uniforms[0].z), int(v))));
  [branch] if (((v ^ (u * 4260969480u)) & 1) == 0) {
    u = (texels.Load(int3(v & 7, v & 7, 0)).w + (v | u));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((i0 & 3) != (((v & 3) != (v & 3) ? v : u) & 3)) { break; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b = (uint(min(int(a), int(1128808493u))) & 641u);
        [branch] if (((u & v) & 3) != (i1 & 3)) { continue; }
      } }
      [branch] if (((((id & 3) != (id & 3) ? u : v) ^ (int(d) >= int(u) ? b : b)) & 1) == 0) {
        b ^= (firstbithigh(max(b, b)));
        u += ((((uniforms[1].z - i0) ^ uniforms[2].z) & 1) == 0 ? (u + uniforms[1].z) : uint(min(int(uniforms[3].z), int(v))));
        v = (firstbitlow((u | uniforms[2].z)));
        c += id;
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        v += (uniforms[u & 3].w + uint(max(int(u), int(uniforms[1].z))));
        [branch] if (((uint(int(b) >> (a & 31)) ^ (b / (a | 1))) & 1) == 0) { array[(d - 4294967280u) & 3] = min(id, 7u); continue; }
        a ^= min(min(id, d), (uint(abs(int(d)))));
        c = (uniforms[a & 3].w * b);
      } }
    } }
  } else {
    [branch] if (a < (id ^ d)) { array[u & 3] = ((id * 3294179179u) ^ 1379235717u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u += uniforms[3].z;
  }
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
