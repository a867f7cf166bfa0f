cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (uint(int(c) >> (2147483648u & 31)) < (a >> (4064424677u & 31))) {
    v ^= uint(min(int(uint(max(int(uniforms[0].z), int(v)))), int(uniforms[u & 3].w)));
  } else {
    [branch] if (((int(c) < int(b) ? d : c) & 3) != (v & 3)) {
      [forcecase] switch ((v >> (u & 31)) & 7) {
      default: {
        c ^= v;
        break;
      }
      case 4: {
        v = (-raw.Load((uniforms[2].z & 63) * 4));
        break;
      }
      case 3: {
        d ^= array[a & 3];
        break;
      }
      case 6: {
        b = ((int(a) < int(b) ? d : v) / ((c % (c | 2)) | 1));
        break;
      }
      }
      [forcecase] switch ((uniforms[0].z - 1322402054u) & 7) {
      case 1:
      case 2: {
        d += c;
        { uint old; InterlockedExchange(slots[id], max(c, id), old); c ^= old; }
        break;
      }
      case 7: {
        v += u;
        break;
      }
      case 5: {
        { uint t = b; b = c; c = t; }
        a += c;
        break;
      }
      case 6: {
        d += (min(uniforms[2].z, b) - (reversebits(a)));
        break;
      }
      }
      b ^= (id % ((id + c) | 2));
    } else {
      [branch] if ((((reversebits(u)) ^ (u | uniforms[2].z)) & 1) == 0) {
        c += uint(min(int(uint(max(int(v), int(c)))), int(2u)));
      }
      c ^= (array[id & 3] % (max(c, 1u) | 2));
      v += uniforms[3].z;
      c ^= d;
    }
    b = (int(b) >= int(id) ? (id < id ? c : c) : (c << (b & 31)));
    [branch] if (max(uniforms[3].z, v) >= (v * u)) {
      [forcecase] switch ((u + 3830869018u) & 7) {
      case 3: {
        b = uint(min(int(a), int((int(u) < int(b) ? b : b))));
        d = max(b, 2147483647u);
        break;
      }
      case 0: {
        a = (firstbitlow(uniforms[a & 3].w));
        v += ((((v ^ uniforms[3].z) & 1) == 0 ? v : uniforms[3].z) % (3u | 2));
        break;
      }
      case 7: {
        a += (uint(min(int(id), int(412115991u))) - d);
        break;
      }
      case 5: {
        b = uint(min(int((b ^ 3704280761u)), int(b)));
        break;
      }
      case 4: {
        v = (reversebits(uniforms[2].z));
        v = ((u ^ 1u) << (source[v % 42].w & 31));
        break;
      }
      }
    } else {
      [branch] if ((v + 411862307u) >= (uniforms[2].z - 64u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      d += uniforms[0].z;
    }
  }
  u = uniforms[v & 3].w;
  { uint t = b; b = c; c = t; }
  b ^= ((((v << (a & 31)) ^ (id + 3676845472u)) & 1) == 0 ? uniforms[id & 3].w : (c << (2283624811u & 31)));
  v = (((uniforms[0].z & 3) != (uniforms[0].z & 3) ? uniforms[1].z : v) / (u | 1));
  c ^= array[uint(int(id) >> (c & 31)) & 3];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
