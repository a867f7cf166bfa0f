cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= id;
  c = ((id | 2618897525u) ^ (b | 3569044693u));
  { precise uint t = (id * d); d = t; }
  [branch] if ((d + b) < (v + b)) {
    [branch] if (((u & 7u) & 3) != ((u ^ u) & 3)) {
      [forcecase] switch (uniforms[v & 3].w & 7) {
      case 1: {
        c ^= ((((c ^ c) & 1) == 0 ? id : a) / (v | 1));
        { precise uint t = a; a = t; }
        break;
      }
      default: {
        { precise uint t = (reversebits(max(b, 2147483648u))); a += t; }
        v ^= (~uniforms[u & 3].w);
        break;
      }
      case 6:
      case 4:
      case 5: {
        a = ((~b) * (firstbitlow(d)));
        { precise uint t = (((id & 7) < 4 ? d : b) | (float(b) > float(a) ? a : 4054416029u)); c = t; }
        break;
      }
      case 3: {
        { precise uint t = (uint(min(int(u), int(a))) % ((d % (31u | 2)) | 2)); a += t; }
        c ^= (id | 3134888242u);
        break;
      }
      }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      b = ((d - 1528210547u) << (16777215u & 31));
      [branch] if (int((firstbithigh(d))) >= int(id)) { b = uint(min(int(d), int(min(id, c)))); discard; }
      [branch] if (array[c & 3] < array[b & 3]) {
        [branch] if (((uint(max(int(a), int(c))) ^ (id + 4294967280u)) & 1) == 0) { { precise uint t = d; b += t; } continue; }
        [branch] if ((((b - c) ^ i0) & 1) == 0) { { precise uint t = (asuint(clamp(float(int(b)), -1e30, 1e30)) ^ (b + b)); b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
    [branch] if ((uint(abs(int(u)))) >= uniforms[uniforms[0].z & 3].w) {
      [forcecase] switch (v & 7) {
      case 5: {
        { precise uint t = max((uint(abs(int(id)))), uint(int(c) >> (a & 31))); c += t; }
        break;
      }
      default: {
        array[texels.Load(int3(d & 7, a & 7, 0)).y & 3] = (uniforms[0].z + uniforms[b & 3].w);
        break;
      }
      case 0:
      case 3:
      case 6:
      case 2: {
        array[(b / (b | 1)) & 3] = ((c * 4035138479u) >> (3397024319u & 31));
        c ^= ((firstbitlow(u)) % (3255158306u | 2));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b ^= ((firstbithigh(b)) & 4128641790u);
        a ^= (c >> (3866014261u & 31));
        [branch] if (int(uint(min(int(id), int(3068807858u)))) < int(uint(max(int(d), int(501024848u))))) { continue; }
      } }
    } else {
      [branch] if (max(id, id) >= (id >> (u & 31))) {
        { uint t = b; b = a; a = t; }
        b += min((uniforms[2].z << (v & 31)), (id + c));
        c = ((a & 1598919932u) - b);
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = c; b += t; }
        { precise uint t = (uint(min(int(a), int(3930321321u))) & 2774685372u); b ^= t; }
      } }
    }
  } else {
    { precise uint t = uniforms[uniforms[0].z & 3].w; b += t; }
    [branch] if ((id & 7) < 3) {
      { precise uint t = asuint(clamp(image.SampleLevel(nearest, (float2(a & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).z, -1e30, 1e30)); c = t; }
      d ^= (firstbitlow((int(v) < int(b) ? d : d)));
      [branch] if (int((uniforms[1].z % (v | 2))) >= int((u >= uniforms[3].z ? uniforms[0].z : u))) {
        { uint t = c; c = b; b = t; }
      } else {
        d += uint(min(int(array[a & 3]), int(array[c & 3])));
        b ^= (countbits(uint(int(v) >> (c & 31))));
      }
      [branch] if (int((b + 2u)) < int(uniforms[id & 3].w)) {
        a ^= uint(int(image.SampleLevel(nearest, (float2((c + 3926604738u) & 7, (~b) & 7) + 0.5) / 8.0, 0).z));
      }
    } else {
      c += ((id & 7) < 5 ? texels.Load(int3(d & 7, d & 7, 0)).z : ((id & 7) < 6 ? id : d));
    }
    { precise uint t = d; d = t; }
  }
  v ^= (((v ^ u) & 1) == 0 ? v : uint(int(uniforms[2].z) >> (uniforms[1].z & 31)));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((id / (uniforms[0].z | 1)) & 3) != (uniforms[u & 3].w & 3)) {
      array[min(id, a) & 3] = uniforms[(reversebits(u)) & 3].w;
    } else {
      a ^= uint(min(int(uniforms[2].z), int(c)));
      [branch] if ((((id << (d & 31)) ^ (firstbithigh(d))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { uint t = c; c = d; d = t; }
    }
    [branch] if (((u - v) & 3) != (((uniforms[3].z & 3) != (v & 3) ? i0 : i0) & 3)) { break; }
    [branch] if (int((firstbitlow(b))) < int(array[id & 3])) { break; }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      a ^= i0;
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
